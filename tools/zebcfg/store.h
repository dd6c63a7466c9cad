// SPDX-License-Identifier: MIT
// `zebcfg store ...`: the persistent store at the command line.
#ifndef ZEBCFG_STORE_H
#define ZEBCFG_STORE_H

namespace zebcfg {

// True when the command line names the store command ("store", after any
// leading --compact).
bool IsStoreCommand(int argc, char** argv);

// Runs `zebcfg [--compact] store SUBCOMMAND DB ...`; the exit status
// (0 success, 1 reading changed the input, 2 usage, input or store error).
int RunStore(int argc, char** argv);

// The help of the store command, as 'zebcfg store --help' prints it.
const char* StoreHelp();

}  // namespace zebcfg

#endif  // ZEBCFG_STORE_H
