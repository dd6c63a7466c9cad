// SPDX-License-Identifier: MIT
// Findings: what reading a configuration as a device does changes or
// ignores (check), and where two configurations differ (diff), each with
// its place in the input, its kind and its old and new value.
//
// Used by zebcfg, the store and the service; an internal library, never
// installed. Reentrant: any number of threads may check at once. A function whose comment says "Never throws" catches
// everything; the plain comparisons may throw std::bad_alloc.
//
// Paths are written as in a program: members joined by dots, elements by
// index ("EthList[2].Mode"); a key that is not a plain name is quoted
// ("Extra[\"a.b\"]"); a run of elements is a range ("EthList[1..7].Mode").
// Pointers are RFC 6901 JSON Pointers ("/EthList/2/Mode").
//
// Secrets: the value at a path whose key, or an enclosing key, looks like a
// secret (passwords, keys, tokens, community names) is never shown:
// "(hidden)" stands in its place. The user information of a URL
// ("rtsp://user:password@host") is hidden in every text and key shown.
//
// Bounds: at most Options::maxFindings findings are kept for one record
// (then one finding of kind "findings-cut" says where checking stopped);
// a run of elements of one array with the same findings is one finding per
// member with a count; elements beyond a fixed length are one finding;
// texts, keys and nested values shown are cut to a few hundred bytes.
#ifndef ZEBCHECK_CHECK_H
#define ZEBCHECK_CHECK_H

#include <json/value.h>

#include <cstddef>
#include <string>
#include <vector>

class IZEBCatalogEntry;

namespace zebcheck {

struct Finding {
    std::string pointer;  // RFC 6901 JSON Pointer into the input, "/EthList/2/Mode"
    std::string path;     // readable path, "EthList[2].Mode"; "" for the whole value
    std::string kind;     // stable identifier of the kind, one of Kinds()
    std::string message;  // what happened, values shown with secrets hidden
    Json::Value before;   // the value read (null when none), secrets hidden
    Json::Value after;    // the value stored (null when none), secrets hidden
    ptrdiff_t offset = -1;  // byte offset in the parsed text of the input value, -1 unknown
    std::size_t count = 1;  // elements of a run this finding stands for
    bool cut = false;       // before/after were shortened (long text or nested value)
};

// The kinds of finding, each with a line that describes it.
struct Kind {
    const char* id;
    const char* description;
};
const std::vector<Kind>& Kinds();

// What bounds the work and the output for one record, and what is told.
struct Options {
    std::size_t maxFindings = 1000;  // then a "findings-cut" finding
    std::size_t runShown = 3;        // identical elements shown one by one before a run is summarised
    // Whether a text given as "" whose member has a non-empty default is a
    // finding ("empty-text-reverts"): it is for a device's written form,
    // not for input that is kept in the lossless form (a store's rows).
    bool emptyTextReverts = true;
};

// The error of every function here that ran out of memory, exactly.
extern const char* const kOutOfMemory;  // "out of memory"

// "$schema" of a configuration that names the record schema of TYPE.
extern const char* const kSchemaPrefix;  // "urn:zebconfig:schema:"

// The TYPE named by a top-level "$schema" member of `input`
// ("urn:zebconfig:schema:TYPE"), "" when there is none. Never throws.
std::string SchemaType(const Json::Value& input);

// What reading `input` as a device does changes or ignores, for one record
// of `entry`: `input` is read onto a reset record, written back, and the
// two compared. A top-level "$schema" text is no finding unless it names
// another record's schema ("urn:zebconfig:schema:OTHER"). Findings are
// appended to `out`, in path order. False, with `error` set when given,
// when `input` is not of the record's JSON kind or memory ran out. Never
// throws.
bool CheckRecord(const IZEBCatalogEntry& entry, const Json::Value& input, std::vector<Finding>& out,
                 std::string* error, const Options& options = Options());
// The same with the entry's schema (IZEBCatalogEntry::Schema) made once by
// the caller, for one who checks many records of one kind.
bool CheckRecord(const IZEBCatalogEntry& entry, const Json::Value& schema, const Json::Value& input,
                 std::vector<Finding>& out, std::string* error, const Options& options = Options());

// What a device stores when it reads `input`: reset, read, write (mode 0).
// False when `input` is not of the record's kind or memory ran out. Never throws.
bool Normalize(const IZEBCatalogEntry& entry, const Json::Value& input, Json::Value& out, std::string* error);

// The comparison behind CheckRecord: `stored` is what the device wrote
// back after reading `input`, `schema` the record's schema (it tells a
// known member from an unknown one and gives ranges and defaults).
// `skipTopKey`, when not empty, is a top-level member of `input` that is
// no finding. Offsets come from `input`.
// `held`, when given, is the record's lossless form (IZEBCatalogEntry::
// WriteLossless): members that the written form leaves out by a record's own
// rule but that the record holds (an unusable URI) are compared with it
// instead of being "discarded".
std::vector<Finding> Compare(const Json::Value& input, const Json::Value& stored, const Json::Value& schema,
                             const Options& options = Options(), const std::string& skipTopKey = std::string(),
                             const Json::Value* held = nullptr);

// Every path whose value differs between `a` and `b` (kinds "differs",
// "added", "removed"), messages "A -> B" with "(none)" for a missing side. Offsets are taken from `located`, when given: the
// parsed input that `b` was made from (the nearest enclosing value that it
// has, when it lacks the path itself).
std::vector<Finding> Diff(const Json::Value& a, const Json::Value& b, const Json::Value* located = nullptr,
                          const Options& options = Options());

// {"path", "pointer", "kind", "message"} (+ "before", "after", "count",
// "cut" when they say something).
Json::Value ToJson(const Finding& finding);

// "path: message" as zebcfg prints it ("(root)" for the whole value).
std::string Text(const Finding& finding);

// ------------------------------------------------------------------ pieces

// Whether a member key names a secret ("AuthPswd", "ReadComm", "Token").
bool IsSecretKey(const std::string& key);

// `text` with the user information of every URL hidden: for
// "scheme://userinfo@host", the password after the first ':' of userinfo
// (all of userinfo when it has no ':'). userinfo ends at the last '@' of
// the URL, which runs to the next control character or the end of the
// text, so a password may hold '#', '?', '/', '@' or ':'. Linear in the
// length of the text; a text longer than `scanLimit` bytes is cut there
// first (on a character boundary), and a URL that runs into the cut is
// hidden from its "://" on (its last '@' may lie beyond).
std::string HideSecrets(const std::string& text, std::size_t scanLimit = 1024);

// The candidate closest to `word` without regard to ASCII case, if close
// enough to be a slip (an edit distance of 1 for short words, up to 3 for
// long ones); "" when none is. Words over 64 bytes get no suggestion.
std::string Suggest(const std::string& word, const std::vector<std::string>& candidates);

// Line and column (both 1-based) of byte offsets in a parsed text. The
// column counts characters as editors do: UTF-8 code points (a tab is one),
// not bytes; a byte order mark at the start is not counted, as the parser
// skips it. Offsets asked in increasing order cost one pass over the text
// in all. `text` must outlive the object; not for use by two threads.
class TextPositions {
 public:
    explicit TextPositions(const std::string& text);
    struct Position {
        std::size_t line = 0;    // 0 when the offset is unknown
        std::size_t column = 0;
    };
    // The position of `offset` in the text after any byte order mark, as
    // Json::Value::getOffsetStart gives it; line 0 for -1 or beyond the end.
    Position At(ptrdiff_t offset) const;

 private:
    const std::string& text_;
    std::size_t bom_;
    std::vector<std::size_t> lineStarts_;  // offsets after the mark
    mutable std::size_t lastLine_ = 0;     // the last answer
    mutable std::size_t lastOffset_ = 0;
    mutable std::size_t lastColumn_ = 0;
};

}  // namespace zebcheck

#endif  // ZEBCHECK_CHECK_H
