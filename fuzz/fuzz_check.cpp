// SPDX-License-Identifier: MIT
// The findings of check and diff against arbitrary JSON, and the hiding of
// URL secrets against arbitrary text.
//
// Input: a first byte that picks a record, then a JSON text. For that
// record the target checks the JSON as zebcfg does and checks:
//   - CheckRecord succeeds on every value of the record's JSON kind and
//     fails (with a reason) on every other;
//   - at most the bounded number of findings, each of a known kind, with a
//     pointer and a path that agree on being empty, a place that the
//     parsed text has, and values and messages of bounded size;
//   - what a device stores gives no finding but the warnings of texts that
//     are not of their format (a device stores them as given), and compared
//     with itself no difference;
//   - a password put into a URL of the input text never shows in what
//     HideSecrets gives, whatever delimiters the text holds, nor in the
//     findings of that URL as a text, an element or a key; and hiding is
//     done in a time linear in the text (libFuzzer's time-out).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "ZEBCatalog.h"
#include "check.h"
#include "support.h"

namespace {

using zebfuzz::Fail;
using zebfuzz::Text;

void CheckFindings(const std::vector<zebcheck::Finding>& found, const std::string& text, const char* what) {
    static const std::set<std::string> kinds = [] {
        std::set<std::string> all;
        for (const zebcheck::Kind& k : zebcheck::Kinds()) all.insert(k.id);
        return all;
    }();
    const zebcheck::Options limits;
    if (found.size() > limits.maxFindings + 2) Fail("too many findings", what);
    const zebcheck::TextPositions positions(text);
    for (const zebcheck::Finding& f : found) {
        if (kinds.count(f.kind) == 0) Fail("unknown kind", f.kind);
        if (f.path.empty() != f.pointer.empty() || (!f.pointer.empty() && f.pointer[0] != '/'))
            Fail("path and pointer disagree", f.path + " / " + f.pointer);
        if (f.offset >= 0 && positions.At(f.offset).line == 0) Fail("offset outside the text", f.path);
        if (Text(f.before).size() > 2048 || Text(f.after).size() > 2048 || f.message.size() > 4096)
            Fail("unbounded finding", zebcheck::Text(f).substr(0, 200));
    }
}

// A password of the fuzzer's bytes in a URL inside the fuzzer's text.
void CheckUrlPassword(const uint8_t* data, std::size_t size) {
    std::string password;
    for (std::size_t i = 0; i < size && password.size() < 24; ++i)
        if (data[i] >= 0x21 && data[i] < 0x7f && data[i] != '@') password += static_cast<char>(data[i]);
    if (password.size() < 6) return;
    const std::string before(reinterpret_cast<const char*>(data), size / 2);
    std::string prefix;
    for (char c : before)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) prefix += c;  // a URL on one line
    prefix = prefix.substr(0, 300);
    const std::string rest = "@10.0.0.5:554/live?a=b#f";
    const std::string text = prefix + "rtsp://admin:" + password + rest;
    // A password that the text around it holds anyway proves nothing.
    if ((prefix + "rtsp://admin:(hidden)" + rest).find(password) != std::string::npos) return;
    const std::string shown = zebcheck::HideSecrets(text);
    const std::string end = "(hidden)" + rest;
    if (shown.find(password) != std::string::npos ||
        shown.compare(shown.size() < end.size() ? 0 : shown.size() - end.size(), std::string::npos, end) != 0)
        Fail("password shown", text + "\n" + shown);
    // The same URL as a text, in an array, and as a key, where findings
    // cut what they show. The password is one that JSON does not escape
    // and no message, key or path of a finding can hold by chance.
    std::string plain = "Q7q";
    for (char c : password)
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) plain += c;
    const std::string url = prefix + "rtsp://admin:" + plain + rest;
    if (prefix.find("Q7q") != std::string::npos) return;
    Json::Value unknown(Json::objectValue);
    unknown["T"] = url;
    unknown["L"].append(url);
    unknown[url] = 1;
    for (const zebcheck::Finding& f : zebcheck::Compare(unknown, Json::Value(Json::objectValue), Json::Value()))
        for (const std::string& shownPart : {f.path, f.pointer, f.message, Text(f.before), Text(f.after)})
            if (shownPart.find("Q7q") != std::string::npos)
                Fail("password shown in a finding", url + "\n" + zebcheck::Text(f));
    // Arbitrary text as it is: no fault, and no longer than the scan limit
    // plus what hiding puts in.
    const std::string any(reinterpret_cast<const char*>(data), size);
    if (zebcheck::HideSecrets(any).size() > 1024 + 8 * (1024 / 3 + 1)) Fail("hidden text too long", "");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    CheckUrlPassword(data, size);

    const IZEBCatalogEntry& entry = IZEBCatalog::All().begin()[data[0] % IZEBCatalog::Count()];
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    Json::Value input;
    if (!zebfuzz::ParseJson(text.data(), text.size(), input)) return 0;

    Json::Value schema;
    if (!entry.Schema(schema)) Fail("no schema", entry.Name());
    const bool array = schema["type"] == "array";
    const bool ofKind = array ? input.isArray() : input.isObject();

    std::vector<zebcheck::Finding> found;
    std::string error;
    const bool checked = zebcheck::CheckRecord(entry, input, found, &error);
    if (checked != ofKind) Fail("CheckRecord on the wrong kind", std::string(entry.Name()) + ": " + error);
    if (!checked) {
        if (error.empty()) Fail("no reason given", entry.Name());
        return 0;
    }
    CheckFindings(found, text, entry.Name());

    Json::Value stored;
    if (!zebcheck::Normalize(entry, input, stored, &error)) Fail("no normal form", error);
    std::vector<zebcheck::Finding> again;
    if (!zebcheck::CheckRecord(entry, stored, again, &error)) Fail("normal form not checked", error);
    for (const zebcheck::Finding& f : again)
        if (f.kind != "format") Fail("finding in what a device stores", entry.Name() + std::string(": ") + zebcheck::Text(f));
    if (!zebcheck::Diff(stored, stored).empty()) Fail("a normal form differs from itself", entry.Name());
    CheckFindings(zebcheck::Diff(input, stored, &input), text, entry.Name());
    return 0;
}
