/*
 * Writes messages to standard error, each led by its level in brackets.
 */
#include "platform/log.h"

#include <cstdio>

namespace fh {

namespace {
void Write(const char* level, std::string_view message) {
    // The precision bounds the read, since a string_view need not end in a zero.
    std::fprintf(stderr, "[%s] %.*s\n", level, int(message.size()), message.data());
}
}  // namespace

void LogInfo(std::string_view message) {
    Write("info", message);
}
void LogWarning(std::string_view message) {
    Write("warning", message);
}
void LogError(std::string_view message) {
    Write("error", message);
}

}  // namespace fh
