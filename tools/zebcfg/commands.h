// The commands of zebcfg that read or change single members and write
// results to files: normalize's output, get, set, explain and the help of
// each command.
#ifndef ZEBCFG_COMMANDS_H
#define ZEBCFG_COMMANDS_H

#include <ZEBCatalog.h>

#include <string>

namespace zebcfg {

constexpr int kExitOk = 0;
constexpr int kExitFound = 1;
constexpr int kExitError = 2;

struct CommandOptions {
    bool compact = false;
    bool lossless = false;  // written form plus "" for emptied texts whose default is not empty
    bool inPlace = false;   // the result replaces the input file
    bool hasOutput = false;
    std::string output;     // -o FILE ("-": standard output)
    bool raw = false;       // get: a text without quotes
    const IZEBCatalogRecord* def = nullptr;  // --def: the default record
};

// "zebcfg: message" on standard error; kExitError.
int Fail(const std::string& message);

// Writes a command's result where the options say: standard output, the
// file of -o (atomically), or over `input` with --in-place.
int Deliver(const std::string& text, const CommandOptions& o, const std::string& input);

// What a device stores when it reads `file` (standard input for "-").
int Normalize(const IZEBCatalogEntry& entry, const std::string& file, const CommandOptions& o);
// The value at `path` of what a device stores when it reads `file`.
int Get(const IZEBCatalogEntry& entry, const std::string& path, const std::string& file, const CommandOptions& o);
// What a device stores when it reads `file` with the value at `path` changed to `value`.
int Set(const IZEBCatalogEntry& entry, const std::string& path, const std::string& value, const std::string& file,
        const CommandOptions& o);
// The kind, range, default and description of the member at `path` ("" the record).
int Explain(const IZEBCatalogEntry& entry, const std::string& path);

// The help text of one command; false for a command that does not exist.
bool CommandHelp(const std::string& command, std::string& text);

}  // namespace zebcfg

#endif  // ZEBCFG_COMMANDS_H
