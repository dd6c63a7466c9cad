// SPDX-License-Identifier: MIT
/*
 * Loaded with LD_PRELOAD into a program run as it is installed: once its
 * main has begun, allocation number ZEB_FAIL_ALLOC (0 is the first) of the
 * malloc family fails, and so does every later one when ZEB_FAIL_ALLOC_ALL
 * is set. When the failure happens, the file ZEB_FAIL_ALLOC_MARK is created,
 * so that the caller knows the program came that far; ZEB_ALLOC_COUNT names
 * a file that receives the number of allocations main made.
 *
 * main is reached through the C library's __libc_start_main, which this
 * library stands in front of: allocations before main (the loader, static
 * constructors) are not counted.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);

static int g_armed;
static long g_count;
static long g_fail = -1;
static int g_all;
static const char* g_mark;
static const char* g_countFile;

static int FailNow(void) {
    if (!g_armed) return 0;
    const long n = g_count++;
    if (g_fail < 0 || n < g_fail || (n > g_fail && !g_all)) return 0;
    if (n == g_fail && g_mark != NULL) {
        const int fd = open(g_mark, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        if (fd >= 0) close(fd);
    }
    errno = ENOMEM;
    return 1;
}

void* malloc(size_t size) { return FailNow() ? NULL : __libc_malloc(size); }
void* calloc(size_t count, size_t size) { return FailNow() ? NULL : __libc_calloc(count, size); }
void* realloc(void* p, size_t size) {
    if (p == NULL) return malloc(size);
    if (size == 0) {
        __libc_free(p);
        return NULL;
    }
    return FailNow() ? NULL : __libc_realloc(p, size);
}
void free(void* p) { __libc_free(p); }
void* aligned_alloc(size_t alignment, size_t size) { return FailNow() ? NULL : __libc_memalign(alignment, size); }
void* memalign(size_t alignment, size_t size) { return FailNow() ? NULL : __libc_memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size) {
    if (FailNow()) return ENOMEM;
    void* p = __libc_memalign(alignment, size);
    if (p == NULL) return ENOMEM;
    *out = p;
    return 0;
}

typedef int (*MainFn)(int, char**, char**);
static MainFn g_main;

static void WriteCount(void) {
    if (g_countFile == NULL) return;
    char text[32];
    const int len = snprintf(text, sizeof text, "%ld\n", g_count);
    const int fd = open(g_countFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    if (write(fd, text, (size_t)len) != len) {
        /* the caller sees a short count file */
    }
    close(fd);
}

static int CountingMain(int argc, char** argv, char** envp) {
    const char* fail = getenv("ZEB_FAIL_ALLOC");
    g_fail = fail != NULL ? atol(fail) : -1;
    g_all = getenv("ZEB_FAIL_ALLOC_ALL") != NULL;
    g_mark = getenv("ZEB_FAIL_ALLOC_MARK");
    g_countFile = getenv("ZEB_ALLOC_COUNT");
    g_armed = 1;
    const int status = g_main(argc, argv, envp);
    g_armed = 0;
    WriteCount();
    return status;
}

typedef int (*StartFn)(MainFn, int, char**, void (*)(void), void (*)(void), void (*)(void), void*);

int __libc_start_main(MainFn main, int argc, char** argv, void (*init)(void), void (*fini)(void),
                      void (*rtld_fini)(void), void* stack_end) {
    StartFn start = (StartFn)dlsym(RTLD_NEXT, "__libc_start_main");
    g_main = main;
    return start(CountingMain, argc, argv, init, fini, rtld_fini, stack_end);
}
