// SPDX-License-Identifier: MIT
// Reading JSON input and writing JSON output for zebcfg.
#ifndef ZEBCFG_IO_H
#define ZEBCFG_IO_H

#include <json/value.h>

#include <cstddef>
#include <string>

namespace zebcfg {

// Exit statuses of every command: success; something found (check and diff
// findings, input that reading changed); a usage or input error.
constexpr int kExitOk = 0;
constexpr int kExitFound = 1;
constexpr int kExitError = 2;

// "zebcfg: MESSAGE" on standard error; returns kExitError. Every message
// zebcfg writes goes through Shown first, here and in Usage.
int Fail(const std::string& message);
// `message` as it may be shown: the password of any URL in it (a file
// named "rtsp://user:password@host/x.json", say) hidden.
std::string Shown(const std::string& message);
// The same, then where the help is: "Try 'HELP' for more information.";
// returns kExitError.
int Usage(const std::string& message, const std::string& help = "zebcfg --help");
// Writes `text` to standard output in one piece: kExitOk, or Fail's result
// when that failed.
int Emit(const std::string& text);

// Nesting deeper than this is refused before it can exhaust the stack.
constexpr unsigned kMaxDepth = 200;

// Input larger than this is refused before it is parsed: the largest record
// written in full is well under 1 MiB, and a parsed document needs up to
// 100 times its size in memory.
constexpr std::size_t kMaxInputBytes = 4u * 1024 * 1024;

// Input holding more JSON values and object members (each counted) than
// this is refused before it is parsed: the largest record holds under
// 200,000, and each costs about a hundred bytes parsed, so that the parsed
// input stays within a few times the largest text.
constexpr std::size_t kMaxValues = 229376;

// The one message of every failure of memory. A function that fails for
// want of memory sets its `error` to exactly this.
extern const char* const kOutOfMemory;

// The name an input is reported by: its file name, or "(standard input)"
// for "-".
std::string InputName(const std::string& file);

// Why an input could not be read, for the findings of check and diff:
// "unreadable" (no such file, no permission, too large, a folder that
// cannot be listed) or "syntax-error" (not strict JSON), with the place of
// a syntax error when it has one (line and column from 1, else 0).
struct InputFault {
    std::string kind;
    std::size_t line = 0;
    std::size_t column = 0;
};

// Reads the whole of `file` ("-": standard input) and parses it as strict
// JSON (one object or array, no comments, no trailing text, no duplicate
// keys). On failure `error` says why, with the line and column of a syntax
// error ("name:line:column: message"). `text`, when given, receives the
// text read, to which the parsed values' offsets refer.
// `fault`, when given, receives the kind and place of a failure.
bool ReadJson(const std::string& file, Json::Value& out, std::string& error, std::string* text = nullptr,
              InputFault* fault = nullptr);

// Parses `text` (read from `name`) as strict JSON, as ReadJson does: one
// object or array (with `anyValue`, any value), valid UTF-8 throughout, no
// comments anywhere, no raw control characters or half surrogate pairs in
// texts, only JSON's numbers, no trailing text, no duplicate keys, at most
// kMaxDepth levels and kMaxInputBytes bytes. The first fault in the text is
// reported with its line and column (in characters, from 1).
bool ParseJson(const std::string& name, const std::string& text, Json::Value& out, std::string& error,
               bool anyValue = false, InputFault* fault = nullptr);

// Pretty-printed (two-space indent, no space at the end of a line) or
// compact JSON text, with a final newline.
std::string JsonText(const Json::Value& value, bool compact);

// Writes `text` to standard output in one piece; false when that failed.
bool WriteOut(const std::string& text);

// Replaces the file at `path` with `text` atomically: a temporary file in
// the same folder, written and flushed to disk, then renamed over `path`,
// so that `path` holds either its old content or all of `text`, never a
// part. An existing target keeps its permission bits (a symbolic link is
// followed: the file it names is replaced); a new one gets 0666 less the
// umask. On failure the target is untouched and `error` says why.
bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error);

}  // namespace zebcfg

#endif  // ZEBCFG_IO_H
