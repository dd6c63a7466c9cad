// SPDX-License-Identifier: MIT
// Running the built zebcfg as a separate process: its standard output,
// standard error and exit status, with files in the test's temporary folder.
#ifndef ZEB_TESTS_TOOLS_RUN_TOOL_H
#define ZEB_TESTS_TOOLS_RUN_TOOL_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace zebtest {

struct ToolResult {
    int status;  // the exit status; -1 when the program was killed by a signal
    std::string out;
    std::string err;
};

// One folder of the test process for every file a test makes, removed with
// all it holds when the process ends, so that no run leaves files behind
// in the temporary folder (a child that execs or _exits removes nothing).
class TestFolder {
 public:
    static const std::string& Path() {
        static TestFolder folder;
        return folder.path_;
    }
    ~TestFolder() {
        std::error_code ec;
        if (getpid() == owner_ && !path_.empty()) std::filesystem::remove_all(path_, ec);
    }

 private:
    TestFolder() : owner_(getpid()) {
        std::string pattern = testing::TempDir() + "zebcfg-test-XXXXXX";
        if (mkdtemp(&pattern[0]) != nullptr) path_ = pattern + "/";
    }
    pid_t owner_;
    std::string path_;
};

inline std::string TempPath(const std::string& name) {
    static int serial = 0;
    return TestFolder::Path() + std::to_string(++serial) + "-" + name;
}

inline std::string WriteTextFile(const std::string& text, const std::string& name = "input.json") {
    const std::string path = TempPath(name);
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

inline std::string ReadTextFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Runs zebcfg with `args`, `input` as its standard input and `env` added to
// its environment.
inline ToolResult RunZebcfg(const std::vector<std::string>& args, const std::string& input = "",
                            const std::vector<std::pair<std::string, std::string>>& env = {}) {
    const std::string in = WriteTextFile(input, "stdin");
    const std::string out = TempPath("stdout");
    const std::string err = TempPath("stderr");
    const pid_t pid = fork();
    if (pid == 0) {
        const int fds[3] = {open(in.c_str(), O_RDONLY), open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                            open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
        for (int i = 0; i < 3; ++i)
            if (fds[i] < 0 || dup2(fds[i], i) < 0) _exit(126);
        for (const auto& e : env) setenv(e.first.c_str(), e.second.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(ZEBCFG_PROGRAM)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(ZEBCFG_PROGRAM, argv.data());
        _exit(127);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    ToolResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadTextFile(out), ReadTextFile(err)};
    for (const std::string& path : {in, out, err}) unlink(path.c_str());
    return r;
}

}  // namespace zebtest

#endif  // ZEB_TESTS_TOOLS_RUN_TOOL_H
