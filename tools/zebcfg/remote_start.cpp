// SPDX-License-Identifier: MIT
// zebcfg --url: handing the command line to zebcfg-remote.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "commands.h"
#include "io.h"

namespace zebcfg {

namespace {

std::string DirOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool IsRemoteCommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--") == 0) return false;
        if (std::strcmp(argv[i], "--url") == 0 || std::strncmp(argv[i], "--url=", 6) == 0) return true;
    }
    return false;
}

int StartRemote(char** argv) {
    // Found from where zebcfg lies, never from PATH: installed, under
    // <prefix>/ZEBCFG_REMOTE_DIR (relative to the programs' folder); in the
    // build tree, beside zebcfg.
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return Fail(std::string("--url: cannot find zebcfg-remote: ") + std::strerror(errno));
    self[n] = '\0';
    const std::string here = DirOf(self);
    const std::string candidates[] = {here + "/" ZEBCFG_REMOTE_DIR "/zebcfg-remote", here + "/zebcfg-remote"};
    int error = ENOENT;
    for (const std::string& program : candidates) {
        if (::access(program.c_str(), X_OK) != 0) continue;
        ::execv(program.c_str(), argv);
        error = errno;
        return Fail("--url: cannot run " + program + ": " + std::strerror(error));
    }
    return Fail(std::string("--url: cannot find zebcfg-remote: ") + std::strerror(error));
}

}  // namespace zebcfg
