// SPDX-License-Identifier: MIT
// The commands of zebcfg that write configurations to files or deal in
// single members: normalize, explain, get and set, their options, and the
// help of every command.
#ifndef ZEBCFG_COMMANDS_H
#define ZEBCFG_COMMANDS_H

#include <string>
#include <vector>

#include "io.h"

class IZEBCatalogEntry;

namespace zebcfg {

// The options of these commands, as given on the command line.
struct EditOptions {
    bool compact = false;
    bool lossless = false;  // written form plus "" for emptied texts whose default is not empty
    bool inPlace = false;   // -i, --in-place: the result replaces the input file
    bool hasOutput = false;
    std::string output;     // -o, --output FILE ("-": standard output)
    bool raw = false;       // get: a text without quotes
    bool hasDef = false;
    std::string def;        // --def FILE: the default record
    std::string type;       // --type TYPE, "" when not given
    // The first of -o, --in-place, --lossless, --raw given, for usage errors.
    std::string firstGiven;
};

// Whether `arg` is one of the options above that the rest of zebcfg does
// not know (-o, --output[=FILE], -i, --in-place, --lossless, --raw).
bool IsEditOption(const std::string& arg);
// Takes the option at argv[i] (and its value, moving i on); false with
// `error` set when it is wrongly given.
bool ParseEditOption(int argc, char** argv, int& i, EditOptions& o, std::string& error);

// Whether `command` is run by RunEdit.
bool IsEditCommand(const std::string& command);
// Runs `operands` (the command first) and gives the exit status;
// diagnostics are written.
int RunEdit(const std::vector<std::string>& operands, const EditOptions& o);

// The kind, range, default and description of the member at `path` ("" the record).
int Explain(const IZEBCatalogEntry& entry, const std::string& path);

// Whether the command line turns zebcfg onto a live device (--url URL), and
// running it there. RunRemote is the program zebcfg-remote, which links the
// client library (libcurl and its TLS and name libraries); zebcfg itself
// does not, so that the commands on files start without loading them, and
// StartRemote runs that program in its place with the same arguments (it
// returns only on failure, reported).
bool IsRemoteCommand(int argc, char** argv);
int RunRemote(int argc, char** argv);
int StartRemote(char** argv);

// The help text of one command; false for a command that does not exist.
bool CommandHelp(const std::string& command, std::string& text);

}  // namespace zebcfg

#endif  // ZEBCFG_COMMANDS_H
