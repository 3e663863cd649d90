/*
 * Opens the first library that loads from a list of names and looks up symbols in it.
 */
#include "platform/shared_library.h"

#include <dlfcn.h>

namespace fh {

SharedLibrary::SharedLibrary(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        if ((handle_ = dlopen(name, RTLD_NOW | RTLD_LOCAL))) return;
        // Only the first name's failure is kept; later ones don't replace it.
        if (error_.empty()) error_ = dlerror();
    }
}

void* SharedLibrary::Find(const char* symbol) {
    if (!handle_) return nullptr;
    dlerror();
    void* address = dlsym(handle_, symbol);
    if (!address) error_ = std::string("missing ") + symbol;
    return address;
}

}  // namespace fh
