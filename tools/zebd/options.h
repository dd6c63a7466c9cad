// The command line of zebd.
#ifndef ZEBD_OPTIONS_H
#define ZEBD_OPTIONS_H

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
    int threads = 96;           // HTTP worker threads (each connection holds one while open)
    int commandWorkers = 2;     // threads that finish typed commands
    int commandTimeoutMs = 5000;
    int commandDelayMs = 0;     // test aid: each command waits this long before it runs
    std::size_t maxBody = 16u << 20;
    std::size_t eventHistory = 1024;  // commit events kept for streams that resume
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
