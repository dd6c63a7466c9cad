// SPDX-License-Identifier: MIT
// Diagnostic printing, routed to standard error or to a caller's handler.
#include "JXBase.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace {

// Held while a handler runs, so that calls are serialised and a handler
// replaced by JXSetPrintHandler is never entered afterwards. Recursive: the
// handler may call JXPrintf and JXSetPrintHandler on its own thread.
std::recursive_mutex& PrintLock() {
    static std::recursive_mutex lock;
    return lock;
}
JXPrintHandler g_handler = nullptr;
void* g_user = nullptr;
thread_local bool t_inHandler = false;  // this thread runs the handler

// Marks the handler's run on this thread, whatever way it ends.
class InHandler {
 public:
    InHandler() { t_inHandler = true; }
    ~InHandler() { t_inHandler = false; }
    InHandler(const InHandler&) = delete;
    InHandler& operator=(const InHandler&) = delete;
};

}  // namespace

extern "C" {

void JXSetPrintHandler(JXPrintHandler handler, void* user) {
    std::lock_guard<std::recursive_mutex> hold(PrintLock());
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

    std::lock_guard<std::recursive_mutex> hold(PrintLock());
    // What the handler prints itself goes to standard error: entering the
    // handler again could recurse without end.
    if (g_handler != nullptr && !t_inHandler) {
        const InHandler running;
        g_handler(text, g_user);
    } else {
        std::fputs(text, stderr);
    }
}

}  // extern "C"
