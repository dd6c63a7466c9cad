// SPDX-License-Identifier: MIT
// Telling the service manager how zebd is doing (systemd's Type=notify):
// nothing when zebd was built without libsystemd or is not started by it.
#ifndef ZEBD_NOTIFY_H
#define ZEBD_NOTIFY_H

namespace zebd {

// The listening socket is bound: requests are taken from now on.
void NotifyReady();
// zebd is stopping: it takes no new requests and answers those in flight.
void NotifyStopping();

}  // namespace zebd

#endif  // ZEBD_NOTIFY_H
