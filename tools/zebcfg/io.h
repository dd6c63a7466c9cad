// Reading JSON input and writing JSON output for zebcfg.
#ifndef ZEBCFG_IO_H
#define ZEBCFG_IO_H

#include <json/value.h>

#include <string>

namespace zebcfg {

// Nesting deeper than this is refused before it can exhaust the stack.
constexpr unsigned kMaxDepth = 200;

// The name an input is reported by: its file name, or "(standard input)"
// for "-".
std::string InputName(const std::string& file);

// Reads the whole of `file` ("-": standard input) and parses it as strict
// JSON (one object or array, no comments, no trailing text, no duplicate
// keys). On failure `error` says why, with the line and column of a syntax
// error ("name:line:column: message"). `text`, when given, receives the
// text read, to which the parsed values' offsets refer.
bool ReadJson(const std::string& file, Json::Value& out, std::string& error, std::string* text = nullptr);

// Pretty-printed (two-space indent) or compact JSON text, with a final newline.
std::string JsonText(const Json::Value& value, bool compact);

// Writes `text` to standard output in one piece; false when that failed.
bool WriteOut(const std::string& text);

}  // namespace zebcfg

#endif  // ZEBCFG_IO_H
