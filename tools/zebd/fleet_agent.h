// SPDX-License-Identifier: MIT
// The fleet agent inside zebd (--fleet ENDPOINTS --device-id ID): it
// registers the device in etcd under a lease, watches the device's desired
// state, applies it to the store as one atomic import (or refuses it, when
// a device would change or drop a value and the profiles do not allow
// that), and reports its status under the lease, so that a device that
// dies turns offline by itself.
//
// While etcd cannot be reached the service goes on serving its own store;
// the agent retries with back-off and, when etcd is back, reads its desired
// state afresh (which also covers a compacted watch). A device never holds
// two desired revisions at once: an import is all or nothing, and the
// applied revision is kept in a file beside the store, written after the
// import is durable (a crash between the two applies the same import again
// on the next start, which changes nothing). A commit through the API to a
// managed table shows as "drift" in the status until the next apply.
#ifndef ZEBD_FLEET_AGENT_H
#define ZEBD_FLEET_AGENT_H

#include "events.h"
#include "tables.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace zebd {

class FleetAgent {
 public:
    struct Settings {
        std::string endpoints;     // etcd client URLs, comma-separated
        std::string deviceId;
        std::string prefix = "/zebconfig/";
        std::string stateFile;     // the applied revision, beside the store
        std::string address;       // where this zebd serves, for the registration
        int leaseSeconds = 10;
    };

    FleetAgent(Tables& tables, EventHub& hub, Settings settings);
    ~FleetAgent();
    FleetAgent(const FleetAgent&) = delete;
    FleetAgent& operator=(const FleetAgent&) = delete;

    void Start();
    void Stop();

 private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace zebd

#endif  // ZEBD_FLEET_AGENT_H
