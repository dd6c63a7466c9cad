// SPDX-License-Identifier: MIT
#include "jsonbody.h"

#include "strict_json.h"

namespace zebd {

// Puts the shared strict reader behind the service's own result codes and wording: ParseJson
// passes the text through, and on failure the error's kind picks both the code and the message.
// The depth limit is declared in two places, so changing one constant without the other stops the
// build here.
static_assert(kMaxDepth == zebcheck::kStrictMaxDepth, "bodies are read with the shared strict reader");

bool ValidUtf8(const std::string& text, std::size_t& at) { return zebcheck::ValidUtf8(text, at); }

int ParseJson(const std::string& text, Json::Value& out, std::string& why, bool anyRoot) {
    zebcheck::StrictOptions options;
    options.anyRoot = anyRoot;
    zebcheck::StrictError error;
    if (zebcheck::ParseStrictJson(text, out, error, options)) return kParsed;
    switch (error.kind) {
        case zebcheck::StrictError::kUtf8:
            why = "not valid UTF-8 at byte " + std::to_string(error.offset);
            return kMalformed;
        case zebcheck::StrictError::kComment:
            why = "malformed JSON at byte " + std::to_string(error.offset) + ": comments are not JSON";
            return kMalformed;
        case zebcheck::StrictError::kTooDeep:
            why = error.message;
            return kTooDeep;
        case zebcheck::StrictError::kNoMemory:
            why = error.message;
            return kNoMemory;
        default:
            break;
    }
    // Kinds without a case above end here; a line of 0 means no position to quote, so the bare
    // text is used.
    why = error.line > 0 ? "malformed JSON at line " + std::to_string(error.line) + ", column " +
                               std::to_string(error.column) + ": " + error.message
                         : "malformed JSON";
    return kMalformed;
}

}  // namespace zebd
