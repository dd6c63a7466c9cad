// SPDX-License-Identifier: MIT
// Small helpers shared by the tests.
#ifndef ZEB_TESTS_SUPPORT_H
#define ZEB_TESTS_SUPPORT_H

#include <json/json.h>

#include <memory>
#include <string>

#include "JXBase.h"

namespace zebtest {

// Parses a JSON text that the test itself wrote (it must be valid).
inline Json::Value Parse(const std::string& text) {
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    Json::Value value;
    std::string errors;
    if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) {
        throw std::runtime_error("test JSON does not parse: " + errors + " in " + text);
    }
    return value;
}

inline std::string Compact(const Json::Value& value) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    return Json::writeString(builder, value);
}

// Collects what JXPrintf prints while it lives.
class PrintCapture {
 public:
    PrintCapture() { JXSetPrintHandler(&PrintCapture::Collect, this); }
    ~PrintCapture() { JXSetPrintHandler(nullptr, nullptr); }
    PrintCapture(const PrintCapture&) = delete;
    PrintCapture& operator=(const PrintCapture&) = delete;
    const std::string& Text() const { return text_; }
    void Reset() { text_.clear(); }

 private:
    static void Collect(const char* text, void* user) { static_cast<PrintCapture*>(user)->text_ += text; }
    std::string text_;
};

}  // namespace zebtest

// Compares two JSON values and shows both when they differ.
#define EXPECT_JSON_EQ(expected, actual) \
    EXPECT_EQ(zebtest::Compact(zebtest::Parse(expected)), zebtest::Compact(actual))

#endif  // ZEB_TESTS_SUPPORT_H
