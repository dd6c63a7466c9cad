// SPDX-License-Identifier: MIT
// A zebd (or any program that says "listening on http://127.0.0.1:PORT" on
// its standard error) started as a child process for a benchmark, and
// stopped with SIGTERM when the Child goes.
#ifndef ZEB_BENCH_CHILD_H
#define ZEB_BENCH_CHILD_H

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace zebbench {

struct Child {
    pid_t pid = -1;
    int port = 0;
    ~Child() {
        if (pid > 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
};

// Starts `args` with stderr on a pipe; reads it until "listening on
// http://127.0.0.1:PORT", then drains the rest so that the child never
// blocks on its log.
inline bool Spawn(const std::vector<std::string>& args, Child& child) {
    int err[2];
    if (::pipe(err) != 0) return false;
    child.pid = ::fork();
    if (child.pid == 0) {
        ::dup2(err[1], 2);
        ::close(err[0]);
        ::close(err[1]);
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(err[1]);
    FILE* f = ::fdopen(err[0], "r");
    char line[4096];
    while (std::fgets(line, sizeof line, f) != nullptr)
        if (std::sscanf(line, "listening on http://127.0.0.1:%d", &child.port) == 1) break;
    std::thread([f] {
        char block[65536];
        while (std::fread(block, 1, sizeof block, f) > 0) {
        }
        std::fclose(f);
    }).detach();
    return child.port > 0;
}

}  // namespace zebbench

#endif  // ZEB_BENCH_CHILD_H
