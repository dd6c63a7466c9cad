// SPDX-License-Identifier: MIT
// The pieces of zebd that need no running service: the token, strict JSON
// bodies and the event fan-out.
#include "events.h"
#include "jsonbody.h"
#include "token.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Exercises the token functions on real files in a fresh temporary directory, the JSON checks on
// literal inputs, and the event hub with its subscribers. Each test builds its own state, so none
// relies on another having run first. Refusals are set up so that a single property of the input
// is wrong, and limits are probed at the last accepted value and the first refused one.
TEST(ZebdToken, EqualityLooksAtWholeTexts) {
    EXPECT_TRUE(zebd::TokenEquals("abc", "abc"));
    EXPECT_TRUE(zebd::TokenEquals("", ""));
    for (const char* other : {"abd", "ab", "abcd", "", "xbc"})
        EXPECT_FALSE(zebd::TokenEquals("abc", other)) << other;
    // The explicit length 4 keeps the trailing NUL in the string; a comparison that stopped at the
    // first NUL would call the two equal.
    EXPECT_FALSE(zebd::TokenEquals("abc", std::string("abc\0", 4)));
}

TEST(ZebdToken, MadeOnceWithOwnerOnlyModeAndReadBack) {
    char tmpl[] = "/tmp/zebd-token-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string path = std::string(tmpl) + "/token";
    // A umask of 0 masks nothing off, so the 0600 seen below has to come from the call itself. The
    // umask belongs to the whole process, hence its return right after.
    const mode_t old = ::umask(0);  // the file is private whatever the umask
    std::string a, b, error;
    bool created = false;
    ASSERT_TRUE(zebd::LoadOrCreateToken(path, a, created, error)) << error;
    ::umask(old);
    EXPECT_TRUE(created);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(a.size(), 64u);
    // `created` is still true from the first call, so this also shows that reading an existing
    // file resets it.
    ASSERT_TRUE(zebd::LoadOrCreateToken(path, b, created, error)) << error;
    EXPECT_FALSE(created);
    EXPECT_EQ(a, b);
    // Two makes never give the same token.
    std::string c;
    ASSERT_TRUE(zebd::LoadOrCreateToken(std::string(tmpl) + "/other", c, created, error));
    EXPECT_NE(a, c);
    // Refused: others may read it, a link, a folder, too short.
    ::chmod(path.c_str(), 0640);
    EXPECT_FALSE(zebd::LoadOrCreateToken(path, b, created, error));
    ::chmod(path.c_str(), 0600);
    const std::string link = std::string(tmpl) + "/link";
    ::symlink(path.c_str(), link.c_str());
    // The target is back at 0600 and holds a good token, so only the link itself can be the reason
    // for refusal.
    EXPECT_FALSE(zebd::LoadOrCreateToken(link, b, created, error));
    EXPECT_FALSE(zebd::LoadOrCreateToken(tmpl, b, created, error));
    const std::string shortFile = std::string(tmpl) + "/short";
    const int fd = ::open(shortFile.c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(::write(fd, "abc\n", 4), 4);
    ::close(fd);
    EXPECT_FALSE(zebd::LoadOrCreateToken(shortFile, b, created, error));
    EXPECT_NE(error.find("no usable token"), std::string::npos);
}

TEST(ZebdJsonBody, StrictUtf8) {
    struct Case {
        const char* text;
        bool valid;
    };
    // By row: well-formed sequences of one to four bytes; overlong forms of "/" (C0 AF decodes to
    // 2F), the surrogate D800 and 110000, just past the last code point; then cut-off sequences, a
    // lone continuation byte and a byte UTF-8 never uses.
    const Case cases[] = {
        {"plain", true},           {"\xc3\xa9", true},        {"\xe2\x82\xac", true},   {"\xf0\x9f\x98\x80", true},
        {"\xc0\xaf", false},       {"\xe0\x80\xaf", false},   {"\xed\xa0\x80", false},  {"\xf4\x90\x80\x80", false},
        {"\xc3", false},           {"\x80", false},           {"\xff", false},          {"\xe2\x82", false},
    };
    for (const Case& c : cases) {
        std::size_t at = 0;
        EXPECT_EQ(zebd::ValidUtf8(c.text, at), c.valid) << c.text;
    }
}

TEST(ZebdJsonBody, DepthAndRoots) {
    std::string why;
    Json::Value v;
    EXPECT_EQ(zebd::ParseJson(std::string(200, '[') + std::string(200, ']'), v, why), zebd::kParsed) << why;
    EXPECT_EQ(zebd::ParseJson(std::string(201, '[') + std::string(201, ']'), v, why), zebd::kTooDeep);
    // None of these brackets is closed, yet the answer is too deep, not malformed: depth is judged
    // before the missing ends matter.
    EXPECT_EQ(zebd::ParseJson(std::string(100000, '['), v, why), zebd::kTooDeep);
    EXPECT_EQ(zebd::ParseJson("7", v, why), zebd::kMalformed);
    EXPECT_EQ(zebd::ParseJson("7", v, why, true), zebd::kParsed);
    EXPECT_EQ(v.asInt(), 7);
    EXPECT_EQ(zebd::ParseJson("{\"a\":\"x//y\"}", v, why), zebd::kParsed);
    // The escaped quote does not end the string, so the slashes lie outside it and are refused as
    // a comment. A scanner that missed the escape would take them for text.
    EXPECT_EQ(zebd::ParseJson("{\"a\":\"\\\"\"} //", v, why), zebd::kMalformed);
}

TEST(ZebdEventHub, EverySubscriberGetsEveryEventInOrder) {
    zebd::EventHub hub;
    auto a = hub.Subscribe();
    auto b = hub.Subscribe();
    std::thread publisher([&] {
        for (int i = 0; i < 1000; ++i) hub.Publish([](std::uint64_t seq) { return std::to_string(seq); });
    });
    // `b` is not read until `a` has had all 1000 events, so its queue may have to hold all of
    // them; kMaxQueued must not be below 1000.
    for (auto* s : {&a, &b}) {
        zebd::EventHub::Event e;
        for (std::uint64_t want = 1; want <= 1000; ++want) {
            ASSERT_EQ((*s)->Pop(e, std::chrono::seconds(5)), zebd::EventHub::Subscriber::Next::Event);
            EXPECT_EQ(e.seq, want);
            EXPECT_EQ(e.data, std::to_string(want));
        }
    }
    publisher.join();
    hub.Close();
    zebd::EventHub::Event e;
    EXPECT_EQ(a->Pop(e, std::chrono::milliseconds(1)), zebd::EventHub::Subscriber::Next::Closed);
    // Subscribing after Close still yields a subscriber, one that reports Closed.
    EXPECT_EQ(hub.Subscribe()->Pop(e, std::chrono::milliseconds(1)), zebd::EventHub::Subscriber::Next::Closed);
}

TEST(ZebdEventHub, ASubscriberTooFarBehindIsCutOffNotThinned) {
    zebd::EventHub hub;
    auto slow = hub.Subscribe();
    auto fast = hub.Subscribe();
    zebd::EventHub::Event e;
    // `fast` is emptied every round and never holds more than one event, while `slow` fills to
    // kMaxQueued and the last publish overflows it.
    for (std::size_t i = 0; i < zebd::EventHub::kMaxQueued + 1; ++i) {
        hub.Publish([](std::uint64_t) { return std::string("x"); });
        ASSERT_EQ(fast->Pop(e, std::chrono::milliseconds(1)), zebd::EventHub::Subscriber::Next::Event);
    }
    // Nothing of what it missed is handed out: it is told, and the stream ends.
    EXPECT_EQ(slow->Pop(e, std::chrono::milliseconds(1)), zebd::EventHub::Subscriber::Next::Overflowed);
    // The hub has already let go of `slow`, although the test still holds it.
    EXPECT_EQ(hub.Subscribers(), 1u);
    hub.Publish([](std::uint64_t) { return std::string("y"); });
    EXPECT_EQ(fast->Pop(e, std::chrono::milliseconds(1)), zebd::EventHub::Subscriber::Next::Event);
    EXPECT_EQ(slow->Pop(e, std::chrono::milliseconds(1)), zebd::EventHub::Subscriber::Next::Overflowed);
}

}  // namespace
