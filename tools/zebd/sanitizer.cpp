// Under ThreadSanitizer: what the sanitizer is to leave alone in zebd.
//
// Debian's cpp-httplib is a shared library built without ThreadSanitizer.
// Statics it makes on first use (the table of request methods the first
// request builds) are made once under the compiler's guard, but the other
// threads' check of that guard is in the library's own code, which the
// sanitizer does not see; so it takes the first reads of such a static
// through memcmp for a race with the memcpy that made it. The memory
// functions the library calls are left unchecked; zebd's own code, and all
// locking, stay checked.
#if defined(__SANITIZE_THREAD__)
#define ZEBD_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define ZEBD_THREAD_SANITIZER 1
#endif
#endif

#ifdef ZEBD_THREAD_SANITIZER
extern "C" __attribute__((visibility("default"))) const char* __tsan_default_suppressions() {
    return "called_from_lib:libcpp-httplib.so\n";
}
#endif
