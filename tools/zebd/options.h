// SPDX-License-Identifier: MIT
// The command line of zebd.
#ifndef ZEBD_OPTIONS_H
#define ZEBD_OPTIONS_H

#include "http/server.h"
#include "log.h"

#include <string>

namespace zebd {

struct Options {
    std::string store;          // database file; "" = the default under the user's data folder
    std::string host = "127.0.0.1";
    int port = 8750;
    std::string tokenFile;      // "" = "zebd.token" beside the store
    bool tokenFileGiven = false;
    std::string web;            // web root; "" = installed or build-tree default
    std::string config;         // settings file: listen, paths, row counts; "" = none
    int channels = 4;           // rows of a per-channel record = channels x its rows
    int loops = 0;              // event-loop threads; 0 = min(4, half the cores)
    int threads = 16;           // worker threads that run requests (no connection holds one)
    int commandWorkers = 2;     // threads that finish typed commands
    int commandTimeoutMs = 5000;
    int commandDelayMs = 0;     // test aid: each command waits this long before it runs
    std::size_t maxBody = 16u << 20;
    std::size_t eventHistory = 1024;  // commit events kept for streams that resume
    std::size_t maxCommandBody = 1u << 20;
    http::Limits limits;
    Level logLevel = Level::Warn;
    int accessLog = 0;          // access log lines a second; 0 = none
    std::string tlsCert, tlsKey;
    std::string fleet;          // etcd endpoints of the fleet; "" = no agent
    std::string deviceId;       // this device's ID in the fleet
    std::string fleetPrefix = "/zebconfig/";
    int fleetLeaseSeconds = 10;
};

// Parses argv into `out`. Returns 0 to go on, 1 when help or the version was
// printed (exit 0), 2 on a usage error (`error` says why).
int ParseOptions(int argc, char** argv, Options& out, std::string& error);

extern const char* const kUsage;

}  // namespace zebd

#endif  // ZEBD_OPTIONS_H
