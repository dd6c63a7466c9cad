// SPDX-License-Identifier: MIT
// The platform layer: Base64, texts, URLs, masks, and the thread primitives.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "JXBase.h"
#include "support.h"

namespace {

std::string Encode(const std::string& bytes) {
    char* text = nullptr;
    unsigned length = 99;
    JXBASE64Encode(&text, &length, bytes.data(), static_cast<unsigned>(bytes.size()));
    std::string out = text ? text : "<none>";
    EXPECT_EQ(text ? std::strlen(text) : 0u, length);
    std::free(text);
    return out;
}

TEST(Base64, RfcVectorsRoundTrip) {
    const struct {
        const char* plain;
        const char* coded;
    } cases[] = {{"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="},
                 {"foobar", "Zm9vYmFy"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.coded, Encode(c.plain)) << c.plain;
        char out[16] = {0};
        EXPECT_EQ(static_cast<int>(std::strlen(c.plain)), JXBASE64DecodeExt2(out, sizeof out, c.coded, 0));
        EXPECT_STREQ(c.plain, out);
    }
    // Every byte value survives (the '+' and '/' characters included).
    std::string all;
    for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
    const std::string coded = Encode(all);
    std::string back(256, '\0');
    EXPECT_EQ(256, JXBASE64DecodeExt2(&back[0], 256, coded.c_str(), 0));
    EXPECT_EQ(all, back);
}

TEST(Base64, NoDataGivesNoText) {
    char* text = reinterpret_cast<char*>(1);
    unsigned length = 5;
    EXPECT_EQ(0, JXBASE64Encode(&text, &length, nullptr, 4));
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(0u, length);
}

TEST(Base64, BadOrMissingTextWritesNothing) {
    for (const char* bad : {"Zm9", "Zm9v!", "Z===", "Zg==Zg==", "Zm 9v", "====", "Zm9v\n"}) {
        char out[8];
        std::memset(out, 'x', sizeof out);
        EXPECT_EQ(-1, JXBASE64DecodeExt2(out, sizeof out, bad, 0)) << bad;
        EXPECT_EQ(std::string(8, 'x'), std::string(out, 8)) << bad;
    }
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(-1, JXBASE64DecodeExt2(out, 4, nullptr, 0));
    EXPECT_EQ(0, JXBASE64DecodeExt2(out, 4, "", 0));
}

// Output of any size decodes whole, and a fault anywhere in the text, even
// past what fits the buffer, writes nothing: large output is checked before
// it is written, small output is decoded aside first.
TEST(Base64, LongTextsDecodeWholeOrNotAtAll) {
    for (const std::size_t size : {840u, 4096u, 4097u, 12000u}) {
        std::string bytes(size, '\0');
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3);
        const std::string coded = Encode(bytes);
        std::string back(size, 'x');
        EXPECT_EQ(static_cast<int>(size), JXBASE64DecodeExt2(&back[0], static_cast<unsigned>(size), coded.c_str(), 0));
        EXPECT_EQ(bytes, back) << size;
        for (const std::size_t at : {std::size_t{0}, coded.size() / 2, coded.size() - 3}) {
            std::string bad = coded;
            bad[at] = '*';
            std::string untouched(size, 'x');
            EXPECT_EQ(-1, JXBASE64DecodeExt2(&untouched[0], static_cast<unsigned>(size), bad.c_str(), 0)) << at;
            EXPECT_EQ(std::string(size, 'x'), untouched) << size << " " << at;
            // Also when the fault lies beyond the bytes the buffer takes.
            EXPECT_EQ(-1, JXBASE64DecodeExt2(&untouched[0], 2, bad.c_str(), 0));
            EXPECT_EQ(std::string(size, 'x'), untouched);
        }
    }
}

TEST(Base64, DecoderStopsAtTheBufferSize) {
    char out[4] = {'x', 'x', 'x', 'x'};
    EXPECT_EQ(2, JXBASE64DecodeExt2(out, 2, "Zm9vYmFy", 0));
    EXPECT_EQ(std::string("foxx"), std::string(out, 4));
}

TEST(String, CloneEqualEmpty) {
    char* s = nullptr;
    EXPECT_TRUE(CJXString::Clone(&s, "abc", 0));
    EXPECT_STREQ("abc", s);
    EXPECT_TRUE(CJXString::Clone(&s, s, 0));  // onto itself
    EXPECT_STREQ("abc", s);
    EXPECT_TRUE(CJXString::Clone(&s, s + 1, 0));  // from inside itself
    EXPECT_STREQ("bc", s);
    EXPECT_TRUE(CJXString::Clone(&s, nullptr, 0));
    EXPECT_EQ(nullptr, s);
    EXPECT_FALSE(CJXString::Clone(nullptr, "x", 0));

    EXPECT_TRUE(CJXString::IsEqual(nullptr, nullptr));
    EXPECT_TRUE(CJXString::IsEqual(nullptr, ""));
    EXPECT_TRUE(CJXString::IsEqual("a", "a"));
    EXPECT_FALSE(CJXString::IsEqual("a", nullptr));
    EXPECT_FALSE(CJXString::IsEqual("a", "b"));
    EXPECT_TRUE(CJXString::IsEmpty(nullptr));
    EXPECT_TRUE(CJXString::IsEmpty(""));
    EXPECT_FALSE(CJXString::IsEmpty(" "));
}

TEST(Url, Parses) {
    const struct {
        const char* text;
        const char* scheme;
        const char* host;
        u16 port;
    } cases[] = {
        {"rtsp://192.168.1.10:8554/live/ch0", "rtsp", "192.168.1.10", 8554},
        {"rtsp://admin:secret@cam.local/stream", "rtsp", "cam.local", 554},
        {"http://[fe80::1]:8080/x", "http", "fe80::1", 8080},
        {"https://example.org", "https", "example.org", 443},
        {"nalo://10.0.0.1", "nalo", "10.0.0.1", 0},
        {"rtsp://0.0.0.0:554/", "rtsp", "0.0.0.0", 554},
        {"rtsp://host:0/", "rtsp", "host", 0},
        {"no scheme here", nullptr, nullptr, 0},
        {"rtsp://:554/", nullptr, nullptr, 0},
        {"rtsp://host:99999/", nullptr, nullptr, 0},
        {"rtsp://host:12x/", nullptr, nullptr, 0},
        {"rtsp://[::1/", nullptr, nullptr, 0},
        {"", nullptr, nullptr, 0},
    };
    for (const auto& c : cases) {
        CJXUrl url;
        url = c.text;
        if (c.scheme) {
            ASSERT_NE(nullptr, url.GetScheme()) << c.text;
            EXPECT_STREQ(c.scheme, url.GetScheme()) << c.text;
            EXPECT_STREQ(c.host, url.GetHost()) << c.text;
        } else {
            EXPECT_EQ(nullptr, url.GetScheme()) << c.text;
            EXPECT_EQ(nullptr, url.GetHost()) << c.text;
        }
        EXPECT_EQ(c.port, url.GetPort()) << c.text;
    }
    CJXUrl url;
    url = "rtsp://a:1/";
    url = static_cast<const char*>(nullptr);  // a new text replaces the old result
    EXPECT_EQ(nullptr, url.GetScheme());
}

TEST(Mask, InitCopyEqualsClear) {
    JXMASK m = {0, nullptr};
    EXPECT_TRUE(JXMASK_Init(&m, 0));
    EXPECT_EQ(0u, m.num);
    EXPECT_TRUE(JXMASK_Init(&m, 396));
    EXPECT_EQ(13u, m.num);
    m.mask[12] = 5;
    JXMASK c = {0, nullptr};
    EXPECT_TRUE(JXMASK_Copy(&c, &m));
    EXPECT_NE(m.mask, c.mask);
    EXPECT_TRUE(JXMASK_Equals(&c, &m));
    c.mask[0] = 1;
    EXPECT_FALSE(JXMASK_Equals(&c, &m));
    EXPECT_TRUE(JXMASK_Equals(nullptr, nullptr));
    EXPECT_FALSE(JXMASK_Equals(&m, nullptr));
    EXPECT_FALSE(JXMASK_Copy(&m, nullptr));
    EXPECT_TRUE(JXMASK_Copy(&m, &m));
    EXPECT_EQ(5u, m.mask[12]);
    JXMASK_Clear(&m);
    JXMASK_Clear(&c);
    EXPECT_EQ(0u, m.num);
    EXPECT_EQ(nullptr, m.mask);

    JXARRAY_UINT a = {0, nullptr};
    EXPECT_TRUE(JXARRAY_UINT_Init(&a, 3));
    EXPECT_EQ(3u, a.num);
    JXARRAY_UINT b = {0, nullptr};
    EXPECT_TRUE(JXARRAY_UINT_Copy(&b, &a));
    EXPECT_TRUE(JXARRAY_UINT_Equals(&a, &b));
    JXARRAY_UINT_Clear(&a);
    JXARRAY_UINT_Clear(&b);
}

TEST(Print, HandlerReceivesTextAndNullRestoresStderr) {
    {
        zebtest::PrintCapture capture;
        JXPrintf("validity failed in %s\n", "num");
        std::string longText(1000, 'x');
        JXPrintf("%s", longText.c_str());
        EXPECT_EQ("validity failed in num\n" + longText, capture.Text());
    }
    testing::internal::CaptureStderr();
    JXPrintf("to stderr %d\n", 5);
    EXPECT_EQ("to stderr 5\n", testing::internal::GetCapturedStderr());
}

// A handler may print and may replace itself without a deadlock.
struct Reentrant {
    std::string seen;
    bool replace = false;
    static void Handle(const char* text, void* user) {
        Reentrant& self = *static_cast<Reentrant*>(user);
        self.seen += text;
        if (self.replace) {
            JXSetPrintHandler(nullptr, nullptr);
            JXPrintf("after the handler went\n");
        } else {
            JXPrintf("from the handler: %s", text);
        }
    }
};

TEST(Print, HandlerMayPrintAndReplaceItself) {
    Reentrant r;
    testing::internal::CaptureStderr();
    JXSetPrintHandler(&Reentrant::Handle, &r);
    JXPrintf("one\n");
    EXPECT_EQ("one\n", r.seen);
    EXPECT_EQ("from the handler: one\n", testing::internal::GetCapturedStderr());

    r.replace = true;
    testing::internal::CaptureStderr();
    JXPrintf("two\n");
    JXPrintf("three\n");  // the handler is gone
    EXPECT_EQ("one\ntwo\n", r.seen);
    EXPECT_EQ("after the handler went\nthree\n", testing::internal::GetCapturedStderr());
}

TEST(Ref, CountsFromOneAndNeverDestroys) {
    IJXRef ref;
    EXPECT_EQ(1, ref.GetRef());
    EXPECT_EQ(2, ref.AddRef());
    EXPECT_EQ(1, ref.Release());
    EXPECT_EQ(0, ref.Release());
    IJXRef copy(ref);
    EXPECT_EQ(1, copy.GetRef());

    IJXRef shared;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                shared.AddRef();
                shared.Release();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(1, shared.GetRef());
}

TEST(Mutex, ReentrantTimedAndOwned) {
    CJXMutex mutex;
    EXPECT_EQ(0, mutex.Enter(JX_INFINITE));
    EXPECT_EQ(0, mutex.Enter(0));  // again, by the holder
    std::atomic<int> other{-5};
    std::thread t([&] {
        other = mutex.Enter(20);                 // held elsewhere: times out
        EXPECT_EQ(-1, mutex.Leave());            // and may not leave it
    });
    t.join();
    EXPECT_EQ(1, other.load());
    EXPECT_EQ(0, mutex.Leave());
    EXPECT_EQ(0, mutex.Leave());
    EXPECT_EQ(-1, mutex.Leave());

    int counter = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            for (int k = 0; k < 2000; ++k) {
                CJXGuard guard(mutex);
                ++counter;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(8000, counter);
}

TEST(Event, ManualResetWakesEveryWaiter) {
    CJXEvent event(false);
    EXPECT_EQ(1, event.Wait(10));  // not set: times out
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (event.Wait(5000) == 0) ++woken;
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(0, event.Set());
    for (auto& w : waiters) w.join();
    EXPECT_EQ(3, woken.load());
    EXPECT_EQ(0, event.Wait(0));  // stays set
    event.Reset();
    EXPECT_EQ(1, event.Wait(0));

    CJXEvent once(true);
    once.Set();
    EXPECT_EQ(0, once.Wait(0));
    EXPECT_EQ(1, once.Wait(0));
}

TEST(Timeout, ExpiresAfterItsLength) {
    CJXTimeout timeout(0);
    timeout.Setup(1000);
    timeout.Update(5000);
    EXPECT_FALSE(timeout.Check(5999, false));
    EXPECT_TRUE(timeout.Check(6000, false));
    EXPECT_TRUE(timeout.Check(6500, true));  // restarts at 6500
    EXPECT_FALSE(timeout.Check(7000, false));

    CJXTimeout none(0);
    none.Update(1);
    EXPECT_FALSE(none.Check(~0ull, false));  // a length of 0 never expires

    CJXTimeout live(0);
    live.Setup(10);
    live.Update(0);
    EXPECT_FALSE(live.Check(0, false));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_TRUE(live.Check(0, false));
}

}  // namespace
