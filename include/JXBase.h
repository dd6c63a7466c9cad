// SPDX-License-Identifier: MIT
/*
 * JXBase — the small platform layer under ZEBConfig.
 *
 * Fixed-width aliases, the heap-backed value records (bit masks, unsigned
 * arrays), the time of day, diagnostics, Base64, and for C++ the root
 * object, reference count, mutex, scoped guard, event, time-out, string
 * helpers and URL parser.
 *
 * Conventions:
 *  - Every C function here accepts null pointers and answers them without
 *    touching memory (0, "nothing done"); none of them aborts.
 *  - Heap blocks handed out (texts, mask words, array elements, Base64 text)
 *    come from the C heap and are released with free() or with the record's
 *    _Clear function.
 *  - Times and wait lengths are milliseconds. 0xFFFFFFFF means "no limit".
 *  - Nothing here throws.
 *
 * The C part compiles as C11 and as C++; the classes are C++ only.
 */
#ifndef JXBASE_H
#define JXBASE_H

#include <stdarg.h>
#include <stdint.h>

/* JX_STATIC: JXBase is a static library (set by its build for its users);
 * JX_BUILDING: this is the build of JXBase itself. */
#if defined(JX_STATIC)
#define JX_API
#elif defined(_WIN32)
#if defined(JX_BUILDING)
#define JX_API __declspec(dllexport)
#else
#define JX_API __declspec(dllimport)
#endif
#else
#define JX_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define JX_BEGIN_DECL extern "C" {
#define JX_END_DECL }
#else
#define JX_BEGIN_DECL
#define JX_END_DECL
#endif

typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
typedef uint64_t u64;
typedef int32_t i32;

/* Wait length meaning "wait as long as it takes". */
#define JX_INFINITE 0xFFFFFFFFu

/* A bit mask: `num` 32-bit words at `mask` (null when num is 0). */
typedef struct JXMASK {
    u32 num;
    u32* mask;
} JXMASK;

/* An array of unsigned 32-bit values: `num` elements at `val`. */
typedef struct JXARRAY_UINT {
    u32 num;
    u32* val;
} JXARRAY_UINT;

/* A time of day (the hour is not limited to 23: it may count whole days). */
typedef struct JXTIME_HMS {
    u16 millisecond;
    u8 second;
    u8 minute;
    u32 hour;
} JXTIME_HMS;

JX_BEGIN_DECL

/*
 * Masks. JXMASK_Init gives room for `bits` bits in whole words (rounded up),
 * all clear, and sets the count; the old words are freed. On allocation
 * failure it returns 0 and leaves the mask as it was. JXMASK_Clear frees and
 * zeroes. JXMASK_Copy copies deeply (0 on a null argument or allocation
 * failure, in which case `dst` is unchanged). JXMASK_Equals is non-zero when
 * both masks hold the same words (two null pointers are equal).
 */
JX_API int JXMASK_Init(JXMASK* mask, u32 bits);
JX_API int JXMASK_Clear(JXMASK* mask);
JX_API int JXMASK_Copy(JXMASK* dst, const JXMASK* src);
JX_API int JXMASK_Equals(const JXMASK* a, const JXMASK* b);

/* Unsigned arrays: as the masks, but JXARRAY_UINT_Init takes the element count. */
JX_API int JXARRAY_UINT_Init(JXARRAY_UINT* array, u32 count);
JX_API int JXARRAY_UINT_Clear(JXARRAY_UINT* array);
JX_API int JXARRAY_UINT_Copy(JXARRAY_UINT* dst, const JXARRAY_UINT* src);
JX_API int JXARRAY_UINT_Equals(const JXARRAY_UINT* a, const JXARRAY_UINT* b);

/*
 * Diagnostics. JXPrintf formats like printf and hands the text to the print
 * handler, which is standard error unless JXSetPrintHandler installed another
 * one. A null handler restores standard error. The handler may be called from
 * any thread; JXPrintf serialises the calls, and once JXSetPrintHandler has
 * returned the handler it replaced is not running and is never called again.
 * The handler may itself call JXPrintf (that text goes to standard error, so
 * a handler that prints is not entered again) and JXSetPrintHandler (the new
 * handler takes the next text).
 */
typedef void (*JXPrintHandler)(const char* text, void* user);
JX_API void JXPrintf(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;
JX_API void JXSetPrintHandler(JXPrintHandler handler, void* user);

/*
 * Base64, standard alphabet of RFC 4648 with '=' padding.
 *
 * JXBASE64Encode: *out becomes a heap text (free with free()) of the Base64
 * form of `size` bytes at `data`, *length its length. Null `data` or a size
 * of 0 yields no text (*out null, *length 0). Returns 1 when a text was made.
 *
 * JXBASE64DecodeExt2: decodes `text` into `dst`, writing at most `size`
 * bytes. The text must be padded Base64 (length a multiple of 4, '=' only at
 * the end); a null text or an invalid one writes nothing and gives -1.
 * Otherwise the result is the number of bytes written. `flags` is reserved
 * and must be 0.
 */
JX_API int JXBASE64Encode(char** out, unsigned* length, const void* data, unsigned size);
JX_API int JXBASE64DecodeExt2(void* dst, unsigned size, const char* text, unsigned flags);

JX_END_DECL

#ifdef __cplusplus

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

/* Root of the class tree. */
class JX_API CJXObject {
 public:
    CJXObject() = default;
    CJXObject(const CJXObject&) = default;
    CJXObject& operator=(const CJXObject&) = default;
    virtual ~CJXObject();
};

/*
 * Reference count. A new object has a count of 1; the count is atomic.
 * Release lowers it and returns what remains; it never destroys anything
 * (owners that self-destroy do so in their own Release). A copy starts with
 * a count of 1 of its own, and assignment leaves the target's count alone.
 */
class JX_API IJXRef {
 public:
    IJXRef();
    IJXRef(const IJXRef& other);
    IJXRef& operator=(const IJXRef& other);
    virtual ~IJXRef();
    virtual int AddRef();
    virtual int Release();
    virtual int GetRef();

 private:
    std::atomic<int> m_ref;
};

/*
 * A mutex that the thread holding it may enter again (each Enter needs its
 * Leave). Enter(wait) waits at most `wait` milliseconds (JX_INFINITE: no
 * limit) and returns 0 once entered, 1 when the time ran out. Leave returns
 * 0, or -1 when the calling thread does not hold the mutex (nothing changes
 * then). A copy is a new, unlocked mutex.
 */
class JX_API CJXMutex {
 public:
    CJXMutex();
    CJXMutex(const CJXMutex& other);
    CJXMutex& operator=(const CJXMutex& other);
    ~CJXMutex();
    int Enter(unsigned wait);
    int Leave();

 private:
    std::mutex m_lock;
    std::condition_variable m_free;
    std::thread::id m_owner;
    unsigned m_depth;
};

/* Enters a mutex without limit for the guard's lifetime. */
class JX_API CJXGuard {
 public:
    explicit CJXGuard(CJXMutex& mutex);
    ~CJXGuard();
    CJXGuard(const CJXGuard&) = delete;
    CJXGuard& operator=(const CJXGuard&) = delete;

 private:
    CJXMutex& m_mutex;
};

/*
 * An event. Built with `autoReset` false (the only form ZEBConfig uses), it
 * resets by hand: once Set it stays set, and every waiter, present or later,
 * wakes, until Reset. With `autoReset` true, each Set wakes one waiter and
 * the event clears as that waiter returns.
 * Wait(time) returns 0 when the event was set and 1 when `time`
 * milliseconds ran out first (JX_INFINITE: no limit). Set and Reset return 0.
 * A copy is a new event with the same mode and the same set/clear state.
 */
class JX_API CJXEvent {
 public:
    explicit CJXEvent(bool autoReset = false);
    CJXEvent(const CJXEvent& other);
    CJXEvent& operator=(const CJXEvent& other);
    ~CJXEvent();
    int Set();
    int Reset();
    int Wait(unsigned time);

 private:
    std::mutex m_lock;
    std::condition_variable m_cond;
    bool m_auto;
    bool m_set;
};

/*
 * A time-out of `length` milliseconds, measured on a monotonic clock.
 * Times passed as `now` are milliseconds of that clock; 0 stands for "the
 * current time". Construction (and Update) starts the time-out. A length of
 * 0 means no time-out: Check never reports expiry.
 * Check(now, restart) is true when the length has passed since the start;
 * with `restart` true an expired time-out also starts again.
 */
class JX_API CJXTimeout {
 public:
    explicit CJXTimeout(unsigned length = 0);
    CJXTimeout(const CJXTimeout& other) = default;
    CJXTimeout& operator=(const CJXTimeout& other) = default;
    ~CJXTimeout();
    void Setup(unsigned length);
    void Update(u64 now);
    bool Check(u64 now, bool restart);
    static u64 Now();

 private:
    u64 m_start;
    unsigned m_length;
};

/* Heap text helpers. Texts come from the C heap and are freed with free(). */
class JX_API CJXString {
 public:
    /*
     * *dst becomes a heap copy of `src` (at most `n` characters when n is not
     * 0), and its old text is freed; a null `src` leaves *dst null. Sound when
     * `src` is *dst or points into it. Returns 0 (and leaves *dst as it was)
     * on a null `dst` or when memory runs out, 1 otherwise.
     */
    static int Clone(char** dst, const char* src, unsigned n);
    /* Non-zero when equal. A null text and "" are equal: neither holds text. */
    static int IsEqual(const char* a, const char* b);
    /* Non-zero for a null text or "". */
    static int IsEmpty(const char* s);
};

/*
 * A URL parser: scheme://[user[:password]@]host[:port][/path][?query][#frag].
 * The host may be an IPv6 address in brackets. When the URL gives no port,
 * the well-known port of the scheme applies (http 80, https 443, rtsp 554,
 * rtmp 1935, ftp 21, onvif 80); other schemes give 0. A text that does not
 * parse leaves scheme and host null and the port 0.
 */
class JX_API CJXUrl {
 public:
    CJXUrl();
    ~CJXUrl();
    CJXUrl(const CJXUrl&) = delete;
    CJXUrl& operator=(const CJXUrl&) = delete;
    CJXUrl& operator=(const char* text);
    const char* GetScheme() const;
    const char* GetHost() const;
    u16 GetPort() const;

 private:
    void Reset();
    char* m_scheme;
    char* m_host;
    u16 m_port;
};

#endif /* __cplusplus */

#endif /* JXBASE_H */
