// The help of each command: `zebcfg help COMMAND`, `zebcfg COMMAND --help`.
#include <string>

#include "commands.h"

namespace zebcfg {

namespace {

struct Help {
    const char* command;
    const char* text;
};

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
     "usage: zebcfg [--compact] normalize TYPE [FILE] [--def FILE] [--lossless]\n"
     "                         [-o OUT | --in-place]\n"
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
     "renamed over it) and keeps its permissions; OUT may be FILE itself.\n"},
    {"check",
     "usage: zebcfg check [--format text|json|sarif] TYPE [FILE...]\n"
     "       zebcfg check [--format text|json|sarif] [--type TYPE] PATH...\n"
     "\n"
     "Reads each FILE as a device would and prints one finding for each value\n"
     "that reading changes and each member the record does not know, with its\n"
     "place (file:line:column), its path and its old and new value; secrets\n"
     "show as (hidden). A PATH is a file or a folder of .json files; the type\n"
     "of each comes from --type, else from a \"$schema\" member naming a record\n"
     "schema, else from a folder named after the type.\n"
     "\n"
     "  --format text   one line a finding (the default)\n"
     "  --format json   one JSON object a finding, a line each\n"
     "  --format sarif  a SARIF 2.1.0 log, one rule for each kind of finding\n"
     "\n"
     "Exit status 1 when anything was found, 2 when an input could not be read.\n"},
    {"diff",
     "usage: zebcfg diff [--format text|json|sarif] [TYPE] A B\n"
     "\n"
     "Normalizes both configurations and prints each path whose value differs,\n"
     "\"path: A -> B\"; (none) marks a side without that member. Exit status 1\n"
     "when they differ.\n"},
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
     "usage: zebcfg [--compact] get TYPE PATH [FILE] [--def FILE] [--raw]\n"
     "\n"
     "The value at PATH of what a device stores when it reads FILE (standard\n"
     "input when none or \"-\"), as JSON. A member the written form leaves out\n"
     "shows the value the device holds: its default, or \"\" for an emptied text.\n"
     "\n"
     "  --raw   a text without quotes or escapes\n"
     "\n"
     "PATH as for 'zebcfg explain'.\n"},
    {"set",
     "usage: zebcfg [--compact] set TYPE PATH VALUE [FILE] [--def FILE] [--lossless]\n"
     "                         [-o OUT | --in-place]\n"
     "\n"
     "What a device stores when it reads FILE (standard input when none or \"-\")\n"
     "with the value at PATH changed to VALUE. For a text member VALUE is the\n"
     "text itself; for any other it is JSON (5, [1, 0], {\"Mode\": 2}). A note on\n"
     "standard error says when the device does not keep VALUE as given (a\n"
     "number clamped into its range, say). Options as for normalize; PATH as\n"
     "for 'zebcfg explain'.\n"},
    {"help",
     "usage: zebcfg help [COMMAND]\n"
     "\n"
     "The help of COMMAND, or the list of commands.\n"},
};

}  // namespace

bool CommandHelp(const std::string& command, std::string& text) {
    for (const Help& h : kHelp) {
        if (command == h.command) {
            text = h.text;
            return true;
        }
    }
    return false;
}

}  // namespace zebcfg
