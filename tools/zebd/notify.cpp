// SPDX-License-Identifier: MIT
#include "notify.h"

#ifdef ZEBD_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

namespace zebd {

#ifdef ZEBD_SYSTEMD
// sd_notify does nothing without $NOTIFY_SOCKET, which only the service
// manager sets; 0 keeps the variable for the rest of the process.
void NotifyReady() { (void)sd_notify(0, "READY=1"); }
void NotifyStopping() { (void)sd_notify(0, "STOPPING=1"); }
#else
void NotifyReady() {}
void NotifyStopping() {}
#endif

}  // namespace zebd
