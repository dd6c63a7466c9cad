// SPDX-License-Identifier: MIT
// zebcfg-remote: what zebcfg --url runs (see commands.h); its messages are
// zebcfg's.
#include <json/json.h>

#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "commands.h"
#include "io.h"

// Runs the remote commands and turns each standard exception that escapes them into a message and
// an exit status. The handlers go from special to general.
int main(int argc, char** argv) {
    try {
        return zebcfg::RunRemote(argc, argv);
    } catch (const std::bad_alloc&) {
        return zebcfg::Fail(zebcfg::kOutOfMemory);
    } catch (const Json::Exception& e) {
        // An allocation failure that JsonCpp reports by text gets the same message as bad_alloc.
        if (std::strstr(e.what(), "allocate") != nullptr) return zebcfg::Fail(zebcfg::kOutOfMemory);
        return zebcfg::Fail(std::string("internal error: ") + e.what());
    } catch (const std::exception& e) {
        return zebcfg::Fail(std::string("internal error: ") + e.what());
    }
}
