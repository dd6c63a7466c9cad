// SPDX-License-Identifier: MIT
// The strict JSON reader: what JsonCpp's strict mode lets through is
// refused, the first fault in the text is the one reported, and places
// count lines and characters.
#include <gtest/gtest.h>

#include <string>

#include "strict_json.h"

namespace {

using zebcheck::StrictError;

TEST(StrictJson, RefusesWhatJsonForbidsAtTheFirstFault) {
    struct Case {
        std::string text;
        StrictError::Kind kind;  // kNone: read
        int line;
        int column;
        const char* message;  // a part of the message
    };
    const Case cases[] = {
        {"{\"a\": [1, \"x//y\", \"\\ud83d\\ude00\"]}", StrictError::kNone, 0, 0, ""},
        {"\xef\xbb\xbf{}", StrictError::kNone, 0, 0, ""},
        // Comments anywhere, also where some JsonCpp versions skip them.
        {"{\"a\": [1, // x\n 2]}", StrictError::kComment, 1, 11, "comments"},
        {"{\"a\": 1 /* x */}", StrictError::kComment, 1, 9, "comments"},
        {"{} // end", StrictError::kComment, 1, 4, "comments"},
        // Bytes that are not UTF-8; the column counts characters.
        {"{\"\xc3\xa9\": \"\xff\"}", StrictError::kUtf8, 1, 8, "invalid UTF-8"},
        {"{\"a\": \"\xed\xa0\x80\"}", StrictError::kUtf8, 1, 8, "invalid UTF-8"},
        {"{\"a\": \"\xc0\xaf\"}", StrictError::kUtf8, 1, 8, "invalid UTF-8"},
        // Texts and numbers JsonCpp takes and JSON does not.
        {"{\"a\": \"x\ty\"}", StrictError::kSyntax, 1, 9, "control character"},
        {"{\"a\": \"\\udc00\"}", StrictError::kSyntax, 1, 8, "half a surrogate"},
        {"{\"a\": \"\\ud800\"}", StrictError::kSyntax, 1, 7, "surrogate"},
        {"{\"a\": 01}", StrictError::kSyntax, 1, 7, "not a JSON number"},
        {"{\"a\": 1.}", StrictError::kSyntax, 1, 7, "not a JSON number"},
        {"{\r\n\"a\": -}", StrictError::kSyntax, 2, 6, "not a JSON number"},
        {"{\"a\": 1e999}", StrictError::kSyntax, 1, 7, "number out of range"},
        // JsonCpp's own refusals keep their place, in characters.
        {"{\"\xc3\xa9\": 1,}", StrictError::kSyntax, 1, 9, ""},
        {"{\"a\": 1, \"a\": 2}", StrictError::kSyntax, 1, 10, "Duplicate key"},
        {"{} x", StrictError::kSyntax, 1, 4, ""},
        {"7", StrictError::kSyntax, 1, 1, ""},
        // The first fault wins, whichever finds it.
        {"{\"a\": 1,, \"b\": \"\xff\"}", StrictError::kSyntax, 1, 9, ""},
        {"{\"a\": \"\xff\",, }", StrictError::kUtf8, 1, 8, "invalid UTF-8"},
        // Depth.
        {std::string(200, '[') + std::string(200, ']'), StrictError::kNone, 0, 0, ""},
        {std::string(201, '[') + std::string(201, ']'), StrictError::kTooDeep, 0, 0, "nested deeper than 200"},
        {std::string(100000, '['), StrictError::kTooDeep, 0, 0, "nested deeper than 200"},
        {std::string(300, '[') + "\xff", StrictError::kUtf8, 1, 301, "invalid UTF-8"},
    };
    for (const Case& c : cases) {
        Json::Value out(7);
        StrictError error;
        const bool read = zebcheck::ParseStrictJson(c.text, out, error);
        const std::string shown = c.text.substr(0, 40);
        EXPECT_EQ(read, c.kind == StrictError::kNone) << shown << ": " << zebcheck::StrictErrorText(error);
        EXPECT_EQ(error.kind, c.kind) << shown;
        EXPECT_EQ(error.line, c.line) << shown;
        EXPECT_EQ(error.column, c.column) << shown;
        EXPECT_NE(error.message.find(c.message), std::string::npos) << shown << ": " << error.message;
        if (!read) {
            EXPECT_TRUE(out.isNull()) << shown;
        }
    }
}

TEST(StrictJson, OptionsAndErrorText) {
    Json::Value out;
    StrictError error;
    zebcheck::StrictOptions options;
    options.anyRoot = true;
    ASSERT_TRUE(zebcheck::ParseStrictJson("7", out, error, options));
    EXPECT_EQ(out.asInt(), 7);

    // Without the UTF-8 check the bytes of a text are kept as they are, and
    // everything else is as strict.
    options = zebcheck::StrictOptions();
    options.requireUtf8 = false;
    ASSERT_TRUE(zebcheck::ParseStrictJson("{\"a\": \"\xff\xfe\"}", out, error, options));
    EXPECT_EQ(out["a"].asString(), "\xff\xfe");
    EXPECT_FALSE(zebcheck::ParseStrictJson("{\"a\": [1 /* x */]}", out, error, options));
    EXPECT_EQ(error.kind, StrictError::kComment);
    EXPECT_EQ(error.offset, 9u);

    EXPECT_FALSE(zebcheck::ParseStrictJson("{\n  \"a\": 01}", out, error));
    EXPECT_EQ(zebcheck::StrictErrorText(error), "2:8: not a JSON number");
    EXPECT_FALSE(zebcheck::ParseStrictJson(std::string(201, '['), out, error));
    EXPECT_EQ(zebcheck::StrictErrorText(error), "JSON nested deeper than 200 levels");
}

}  // namespace
