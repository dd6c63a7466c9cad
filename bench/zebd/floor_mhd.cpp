// SPDX-License-Identifier: MIT
// The transport floor on libmicrohttpd in its epoll mode, for comparison
// with Boost.Beast's: a fixed JSON body for every GET, on LOOPS threads.
//
//   zebd_floor_mhd BODY_BYTES LOOPS   prints "listening on http://127.0.0.1:PORT"
#include <microhttpd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

// Filled in main before the daemon starts and left alone afterwards, so the pool's threads read it
// without a lock.
std::string g_body;

// libmicrohttpd calls this more than once per request: the first call only marks the request
// through state, and a later one queues the answer. Method and path are ignored.
MHD_Result Answer(void*, MHD_Connection* c, const char*, const char*, const char*, const char*, size_t* size,
                  void** state) {
    // Only its address matters, as a non-null mark.
    static int first;
    if (*state == nullptr) {
        *state = &first;
        return MHD_YES;
    }
    *size = 0;
    // Persistent means the library sends straight from g_body without a copy, so those bytes must
    // outlive every response.
    MHD_Response* r = MHD_create_response_from_buffer(g_body.size(), const_cast<char*>(g_body.data()),
                                                      MHD_RESPMEM_PERSISTENT);
    MHD_add_response_header(r, "Content-Type", "application/json");
    const MHD_Result ok = MHD_queue_response(c, MHD_HTTP_OK, r);
    // Drops this function's own reference; a queued response is kept by the library until sent.
    MHD_destroy_response(r);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    // With 1 byte, the closing brace overwrites the opening one.
    g_body.assign(argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100, ' ');
    if (!g_body.empty()) {
        g_body.front() = '{';
        g_body.back() = '}';
    }
    // Zero, negative or non-numeric LOOPS falls back to 2.
    const unsigned loops = argc > 2 && std::atoi(argv[2]) > 0 ? static_cast<unsigned>(std::atoi(argv[2])) : 2u;
    // Port 0 lets the system choose; the port is read back below.
    MHD_Daemon* d = MHD_start_daemon(MHD_USE_EPOLL_INTERNAL_THREAD | MHD_USE_TURBO, 0, nullptr, nullptr, &Answer,
                                     nullptr, MHD_OPTION_THREAD_POOL_SIZE, loops, MHD_OPTION_CONNECTION_LIMIT, 20000u,
                                     MHD_OPTION_LISTEN_BACKLOG_SIZE, 511u, MHD_OPTION_END);
    if (d == nullptr) return 1;
    const MHD_DaemonInfo* info = MHD_get_daemon_info(d, MHD_DAEMON_INFO_BIND_PORT);
    std::fprintf(stderr, "listening on http://127.0.0.1:%u\n", info->port);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigprocmask(SIG_BLOCK, &set, nullptr);
    int sig = 0;
    sigwait(&set, &sig);
    MHD_stop_daemon(d);
}
