// Diagnostic printing, routed to standard error or to a caller's handler.
#include "JXBase.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

std::mutex& PrintLock() {
    static std::mutex lock;
    return lock;
}
JXPrintHandler g_handler = nullptr;
void* g_user = nullptr;

}  // namespace

extern "C" {

void JXSetPrintHandler(JXPrintHandler handler, void* user) {
    std::lock_guard<std::mutex> hold(PrintLock());
    g_handler = handler;
    g_user = user;
}

void JXPrintf(const char* format, ...) {
    if (format == nullptr) return;
    char small[256];
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    int needed = std::vsnprintf(small, sizeof small, format, args);
    va_end(args);
    std::string large;
    const char* text = small;
    if (needed < 0) {
        va_end(again);
        return;
    }
    if (static_cast<size_t>(needed) >= sizeof small) {
        large.resize(static_cast<size_t>(needed) + 1);
        std::vsnprintf(&large[0], large.size(), format, again);
        text = large.c_str();
    }
    va_end(again);

    std::lock_guard<std::mutex> hold(PrintLock());
    if (g_handler != nullptr) {
        g_handler(text, g_user);
    } else {
        std::fputs(text, stderr);
    }
}

}  // extern "C"
