// SPDX-License-Identifier: MIT
// The typed commands as calls: each request makes the real IZEBCommand,
// starts it and hands it to a pool of worker threads that finish it from
// the store's tables; the request then waits for it with its time-out.
//
// Parameters (the library gives the integer parameters no meaning; zebd does):
//  - The integer input of a Get command is the channel (the row of the
//    per-channel table); GetSYSCfg and GetSYSInfo read row 0 whatever it is.
//  - SetSYSCfg writes row 0 of ZEBCFG_SYS; SetOSDInfo and SetStreamCfg
//    write the row of the channel given as `?channel=N` (default 0); their
//    integer output is that channel (SetSYSCfg's is 0).
//  - ZEBCFG_PROFILE_IE, which has no JSON form of its own, travels as
//    {"Value": n, "Text": "..."}: for ImportProfile, Text is the profile's
//    JSON text and Value 1 checks it without applying it; the output is the
//    number of findings. ExportProfile fills Text with the profile's JSON
//    text (Value 1: with the default rows); its output is the text's length.
//  - The error of a command: 0 done, -2 no such table, -3 no such channel,
//    -4 the rows could not be stored, -5 the rows failed validation, -6 out
//    of memory, -8 the profile could not be read, -9 the time-out ran out
//    before a worker took it up (it then did nothing).
#ifndef ZEBD_COMMANDS_H
#define ZEBD_COMMANDS_H

#include "tables.h"

#include <ZEBCommands.h>
#include <json/value.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zebd {

class Commands {
 public:
    enum { kBadProfile = -8, kExpired = -9 };

    Commands(Tables& tables, int workers, int timeoutMs, int delayMs);
    ~Commands();

    // The command names, without the IZEBCommand prefix.
    static const std::vector<std::string>& Names();

    // Runs command `name`: `status` gets 200, 400 (bad parameter), 404
    // (unknown command) or 504 (timed out); the answer is the body.
    Json::Value Call(const std::string& name, const Json::Value& param, int channel, int& status);

 private:
    struct Job;
    void Worker();
    void Run(Job& job);

    Tables& m_tables;
    const int m_timeoutMs;
    const int m_delayMs;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<Job*> m_queue;
    bool m_stop = false;
    std::vector<std::thread> m_workers;
    std::atomic<unsigned> m_sn{0};
};

}  // namespace zebd

#endif  // ZEBD_COMMANDS_H
