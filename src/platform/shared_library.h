#pragma once
#include <initializer_list>
#include <string>

namespace fh {

// A library opened when its feature is first wanted rather than by the loader at start-up: each
// linked library costs the start of every run its dependency tree, wanted or not. A library once
// opened stays for the life of the process, so that no code or handler of it outlives its mapping.
class SharedLibrary {
public:
    // Tries the names in order (the versioned soname first). Check Loaded() and Error().
    explicit SharedLibrary(std::initializer_list<const char*> names);

    bool Loaded() const { return handle_ != nullptr; }
    const std::string& Error() const { return error_; }

    // Points `function` at the symbol; false (and the error noted) when the library lacks it.
    template <typename F>
    bool Bind(F*& function, const char* symbol) {
        function = reinterpret_cast<F*>(Find(symbol));
        return function != nullptr;
    }

private:
    void* Find(const char* symbol);

    void* handle_ = nullptr;
    std::string error_;
};

}  // namespace fh
