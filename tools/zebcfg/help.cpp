// SPDX-License-Identifier: MIT
// The help of each command: `zebcfg help COMMAND`, `zebcfg COMMAND --help`.
#include <string>

#include "commands.h"
#include "store.h"

namespace zebcfg {

namespace {

// Finds the help text for one command and hands it to the caller as a string, printing nothing
// itself. CommandHelp walks a constant table of Help entries from the top and copies the text of
// the first entry whose name matches. The store command is answered before the walk, with text
// built by StoreHelp instead of a table entry. A name found in neither place gives false, and the
// caller's string keeps what it held.
struct Help {
    // The name as typed on the command line, compared whole and case by case: "diff" matches,
    // "Diff" and "dif" do not. Both members point at string literals, which live as long as the
    // program, so nothing here is owned or freed.
    const char* command;
    // The complete message, from its "usage:" line to its final line break. It is handed out
    // unchanged, so wrapping and indentation have to be right in the literal itself.
    const char* text;
};

// The compiler joins neighbouring literals into one string, so each output line needs its own \n
// and only the command name is followed by a comma. Without that comma the name and the text would
// merge into the first member, and the second would be a null pointer that CommandHelp then copies
// from. The array takes its length from the entries, so a new command needs only a new entry. The
// texts are plain literals: the compiler does not notice when an option or exit status described
// here changes elsewhere.
const Help kHelp[] = {
    {"list",
     "usage: zebcfg list\n"
     "\n"
     "Every record type with a one-line description.\n"},
    {"defaults",
     "usage: zebcfg [--compact] defaults TYPE [--def FILE]\n"
     "\n"
     "The record after a reset, as JSON. With --def FILE the values of FILE,\n"
     "read as a device reads them, replace the built-in defaults.\n"},
    {"normalize",
     "usage: zebcfg [--compact] normalize [TYPE | --type TYPE] [FILE] [--def FILE]\n"
     "                         [--lossless] [-o OUT | --in-place]\n"
     "\n"
     "What a device stores when it reads FILE (standard input when none or \"-\"):\n"
     "reset (over --def FILE when given), read, write. Unknown members are\n"
     "dropped, numbers clamped, wrong types replaced.\n"
     "\n"
     "  --lossless     also write as \"\" every text that is empty where its\n"
     "                 default is not, so that a reset device reading the\n"
     "                 result stores exactly the same record\n"
     "  -o, --output OUT\n"
     "                 write the result to OUT instead of standard output\n"
     "  -i, --in-place replace FILE by the result\n"
     "\n"
     "A file is replaced atomically (a temporary file beside it, flushed to disk,\n"
     "renamed over it) and keeps its permissions; OUT may be FILE itself.\n"
     "\n"
     "TYPE may be left out (or given as --type TYPE) where FILE names its type\n"
     "by a \"$schema\" or by a folder named after it. When TYPE, \"$schema\" and\n"
     "folder disagree, nothing is written and the exit status is 2.\n"},
    {"check",
     "usage: zebcfg check [OPTIONS] TYPE PATH...\n"
     "       zebcfg check [OPTIONS] [--type TYPE] PATH...\n"
     "\n"
     "Reads each PATH as a device would and prints one finding for each value\n"
     "that reading changes and each member the record does not know, with its\n"
     "place (file:line:column), its path and its old and new value; secrets\n"
     "show as (hidden). A PATH is a file, a folder of .json files (hidden\n"
     "folders and node_modules are skipped unless named), or \"-\" for standard\n"
     "input, which is read only when named. The type of each file comes from\n"
     "TYPE or --type, a \"$schema\" member naming a record schema, and a folder\n"
     "named after the type; where they disagree the file is not checked.\n"
     "A file that cannot be read, is not JSON or has no type is a finding too\n"
     "(unreadable, syntax-error, no-type).\n"
     "\n"
     "  --format text    one line a finding (the default)\n"
     "  --format json    one JSON object a finding, a line each\n"
     "  --format sarif   a SARIF 2.1.0 log, one rule for each kind of finding\n"
     "  --format github  workflow annotations (::error file=...::...)\n"
     "  --exclude GLOB   leave out files and folders that match (repeatable)\n"
     "  --ignore KIND    leave out findings of KIND (repeatable)\n"
     "  --severity KIND=LEVEL\n"
     "                   the level of KIND: error, warning, note or none\n"
     "  --base DIR       SARIF and annotation paths relative to DIR (default:\n"
     "                   the git top level, else the working folder)\n"
     "  --stdin-name NAME\n"
     "                   report standard input as the file NAME (its place in\n"
     "                   SARIF and annotations; a folder in NAME gives a type)\n"
     "  --quiet, -q      print nothing: the exit status alone\n"
     "  --no-summary     no summary line on standard error\n"
     "\n"
     "Exit status 1 when anything was found, 2 when an input could not be\n"
     "checked (the others still are).\n"},
    {"diff",
     "usage: zebcfg diff [OPTIONS] [TYPE] A B\n"
     "\n"
     "Normalizes both configurations and prints each path whose value differs,\n"
     "\"path: A -> B\"; (none) marks a side without that member. TYPE may be\n"
     "left out where A names its type; B without one is taken as A's type.\n"
     "Options as for check (--format, --type, --ignore, --severity, --base,\n"
     "--quiet). Exit status 1 when they differ.\n"},
    {"schema",
     "usage: zebcfg [--compact] schema [--written] TYPE\n"
     "\n"
     "A JSON Schema (draft 2020-12) of what a file of TYPE may hold: types,\n"
     "ranges, patterns, formats and members, nothing required; its $id\n"
     "urn:zebconfig:schema:TYPE is what a file names in \"$schema\". With\n"
     "--written, the schema of the form a device writes, every member it always\n"
     "writes required. Both carry the editor annotations (title, x-zeb-*).\n"},
    {"explain",
     "usage: zebcfg explain TYPE [PATH]\n"
     "\n"
     "What the member at PATH is: its JSON kind, range, length, default and\n"
     "description, and for a nested record or an array of records the members\n"
     "it holds. Without PATH, the record itself.\n"
     "\n"
     "PATH is written as zebcfg prints paths (EthList[2].Mode, [1] in a time of\n"
     "day, Extra[\"a.b\"] for a key that is not a plain name) or as a JSON\n"
     "Pointer (/EthList/2/Mode).\n"},
    {"get",
     "usage: zebcfg [--compact] get [TYPE | --type TYPE] PATH [FILE] [--def FILE] [--raw]\n"
     "\n"
     "The value at PATH of what a device stores when it reads FILE (standard\n"
     "input when none or \"-\"), as JSON. A member the written form leaves out\n"
     "shows the value the device holds: its default, or \"\" for an emptied text.\n"
     "\n"
     "  --raw   a text without quotes or escapes\n"
     "\n"
     "PATH as for 'zebcfg explain'; TYPE as for normalize.\n"},
    {"set",
     "usage: zebcfg [--compact] set [TYPE | --type TYPE] PATH VALUE [FILE] [--def FILE]\n"
     "                         [--lossless] [-o, --output OUT | -i, --in-place]\n"
     "\n"
     "What a device stores when it reads FILE (standard input when none or \"-\")\n"
     "with the value at PATH changed to VALUE. For a text member VALUE is the\n"
     "text itself; for any other it is JSON (5, [1, 0], {\"Mode\": 2}). A note on\n"
     "standard error says when the device does not keep VALUE as given (a\n"
     "number clamped into its range, say), for each member of an object VALUE\n"
     "as check says it. Options and TYPE as for normalize; PATH as for\n"
     "'zebcfg explain'.\n"},
    {"help",
     "usage: zebcfg help [COMMAND]\n"
     "\n"
     "The help of COMMAND (store included), or the list of commands.\n"},
};

}  // namespace

// Returns true with `text` replaced, or false with `text` untouched, so a caller must test the
// result before printing. For "diff" the loop passes list, defaults, normalize and check, then
// copies the fifth entry.
bool CommandHelp(const std::string& command, std::string& text) {
    // Tested ahead of the table, so an entry named "store" added to kHelp would never be reached.
    if (command == "store") {
        text = StoreHelp();
        return true;
    }
    for (const Help& h : kHelp) {
        // The left side is a std::string, so this compares characters; two plain char pointers
        // would compare addresses instead.
        if (command == h.command) {
            // Copies the literal into the caller's string, which the caller may then change freely
            // without touching the table.
            text = h.text;
            return true;
        }
    }
    // Also the result for an empty command, since no entry has an empty name. Telling the user
    // about an unknown command is left to the caller.
    return false;
}

}  // namespace zebcfg
