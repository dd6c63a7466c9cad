// SPDX-License-Identifier: MIT
// zebd: the configuration service. Opens the store, attaches one table of
// every catalogue record and serves them as an HTTP JSON API.
#include "commands.h"
#include "events.h"
#include "notify.h"
#include "options.h"
#include "service.h"
#include "tables.h"
#ifdef ZEBD_FLEET
#include "fleet_agent.h"
#endif
#include "token.h"
#include "web.h"

#include "http/server.h"
#include "log.h"

#include <ZEBStore.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

// Read end at 0, write end at 1. main fills it before it installs the signal handlers, because
// OnSignal writes to it without a check.
int g_stopPipe[2] = {-1, -1};

// Only writes a byte: the watcher thread does the stopping.
extern "C" void OnSignal(int) {
    // write may change errno, and the signal can land between a failed call and the code that
    // reads its errno, so the old value is put back.
    const int saved = errno;
    const char c = 's';
    (void)!::write(g_stopPipe[1], &c, 1);
    errno = saved;
}

// Creates the path one level at a time, as mkdir makes just the last component. For "/a/b" the
// loop sees "" (skipped), then "/a", then "/a/b". EEXIST counts as success, so it can run at every
// start. New folders get mode 0700, as they hold the store and the token.
bool MakeDirs(const std::string& dir) {
    std::string at;
    std::size_t from = 0;
    while (from <= dir.size()) {
        std::size_t end = dir.find('/', from);
        if (end == std::string::npos) end = dir.size();
        at = dir.substr(0, end);
        if (!at.empty() && ::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) return false;
        from = end + 1;
    }
    return true;
}

// A bare file name gives "." and a file in the root gives "/", so the result can be used as a
// folder in both cases. "/usr/bin/zebd" gives "/usr/bin".
std::string DirOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string DataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over and HOME is tried instead. When neither helps the
    // result is empty, which main reports as having no data folder.
    if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/zebconfig";
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') return std::string(home) + "/.local/share/zebconfig";
    return "";
}

bool IsDir(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The web root, found from where the program lies (no path of the build is
// compiled in): <prefix>/share/zebconfig/web beside an installed bin/zebd,
// else web/dist of the build tree beside its tools/zebd.
std::string DefaultWebRoot() {
    char self[4096];
    const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    self[n] = '\0';
    const std::string above = DirOf(DirOf(self));
    for (const char* under : {"/share/zebconfig/web", "/web/dist"}) {
        if (IsDir(above + under)) return above + under;
    }
    return "";
}

bool IsLoopback(const std::string& host) {
    return host == "localhost" || host == "::1" || host.compare(0, 4, "127.") == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // A write beyond the file size limit fails (and the commit with it)
    // rather than ending the service.
    std::signal(SIGXFSZ, SIG_IGN);
    // What the service creates (the token, the store and the files beside
    // it) is its owner's alone, whatever the umask it was started with.
    ::umask(077);
    // Every connection is a descriptor: take as many as allowed.
    rlimit files;
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    zebd::Options opt;
    std::string error;
    const int parsed = zebd::ParseOptions(argc, argv, opt, error);
    if (parsed == 1) return 0;
    if (parsed != 0) {
        std::fprintf(stderr, "zebd: %s\n%s", error.c_str(), zebd::kUsage);
        return 2;
    }

    const std::string data = DataDir();
    if (opt.store.empty()) {
        if (data.empty() || !MakeDirs(data)) {
            std::fprintf(stderr, "zebd: no data folder for the store (set HOME or XDG_DATA_HOME, or give --store)\n");
            return 1;
        }
        opt.store = data + "/zebd.db";
    }
    if (opt.tokenFile.empty()) {
        const std::string dir = opt.store == ":memory:" ? data : DirOf(opt.store);
        if (dir.empty() || !MakeDirs(dir)) {
            std::fprintf(stderr, "zebd: no folder for the token file; give --token-file\n");
            return 1;
        }
        opt.tokenFile = dir + "/zebd.token";
    }

    std::string token;
    bool created = false;
    if (!zebd::LoadOrCreateToken(opt.tokenFile, token, created, error)) {
        std::fprintf(stderr, "zebd: %s\n", error.c_str());
        return 1;
    }
    std::fprintf(stderr, "token file: %s%s\n", opt.tokenFile.c_str(), created ? " (created)" : "");

    // Authentication is configured for other addresses when the operator
    // names a token file that existed before this start.
    const bool loopback = IsLoopback(opt.host);
    if (!loopback && (!opt.tokenFileGiven || created)) {
        if (created) ::unlink(opt.tokenFile.c_str());
        std::fprintf(stderr,
                     "zebd: refusing to serve on %s, which is not a loopback address, without authentication "
                     "configured: give --token-file naming an existing token file\n",
                     opt.host.c_str());
        return 2;
    }

    int channels = opt.channels;
    std::map<std::string, int> rows;
    if (!opt.config.empty() && !zebd::ReadCounts(opt.config, channels, rows, error)) {
        std::fprintf(stderr, "zebd: %s\n", error.c_str());
        return 2;
    }

    ZEBStoreError storeError;
    std::unique_ptr<IZEBStore> store = IZEBStore::Open(opt.store, IZEBStore::Options(), &storeError);
    if (!store) {
        std::fprintf(stderr, "zebd: cannot open the store: %s\n", storeError.message.c_str());
        return 1;
    }

    // Event IDs continue across restarts: each run takes the next epoch,
    // kept beside the store (a store in memory starts at epoch 1 each time).
    std::uint64_t epoch = 1;
    if (opt.store != ":memory:" && !zebd::History::NextEpoch(opt.store + ".events", epoch, error)) {
        std::fprintf(stderr, "zebd: %s\n", error.c_str());
        return 1;
    }
    zebd::History history(opt.eventHistory, epoch);
    zebd::EventHub hub;
    int result = 0;
    {
        zebd::Tables tables(*store, hub);
        tables.SetHistory(&history);
        if (!tables.Attach(channels, rows, error)) {
            std::fprintf(stderr, "zebd: %s\n", error.c_str());
            return 1;
        }
        zebd::Commands commands(tables, opt.commandWorkers, opt.commandTimeoutMs, opt.commandDelayMs);
        zebd::WebFiles web;
        web.Load(opt.web.empty() ? DefaultWebRoot() : opt.web);

        zebd::Log log(opt.logLevel, opt.accessLog);
        zebd::Service::Settings settings;
        settings.token = token;
        settings.loopback = loopback;
        settings.maxBody = opt.maxBody;
        settings.history = &history;
        settings.maxCommandBody = opt.maxCommandBody;
        zebd::Service service(tables, commands, hub, web, settings, log);
        const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
        const int loops = opt.loops > 0 ? opt.loops : static_cast<int>(std::min(4u, cores / 2));
        zebd::http::Server server(opt.limits, service.Handlers(), log, opt.threads, loops);
        const bool tls = !opt.tlsCert.empty();
        if (tls && !server.UseTls(opt.tlsCert, opt.tlsKey, error)) {
            std::fprintf(stderr, "zebd: %s\n", error.c_str());
            return error == "built without TLS" ? 2 : 1;
        }
        if (!server.Listen(opt.host, opt.port, error)) {
            std::fprintf(stderr, "zebd: cannot listen on %s:%d: %s\n", opt.host.c_str(), opt.port, error.c_str());
            return 1;
        }
        const int port = server.Port();
        service.SetPort(port);

#ifdef ZEBD_FLEET
        // The fleet agent: this device's desired state from etcd.
        std::unique_ptr<zebd::FleetAgent> agent;
        if (!opt.fleet.empty()) {
            zebd::FleetAgent::Settings fs;
            fs.endpoints = opt.fleet;
            fs.deviceId = opt.deviceId;
            fs.prefix = opt.fleetPrefix;
            fs.leaseSeconds = opt.fleetLeaseSeconds;
            fs.stateFile = opt.store + ".fleet";
            fs.address = std::string(tls ? "https" : "http") + "://" + opt.host + ":" + std::to_string(port);
            agent = std::make_unique<zebd::FleetAgent>(tables, hub, fs);
            agent->Start();
        }
#else
        if (!opt.fleet.empty()) {
            std::fprintf(stderr, "zebd: built without the fleet agent (no libcurl)\n");
            return 2;
        }
#endif

        if (::pipe(g_stopPipe) != 0) {
            std::perror("zebd: pipe");
            return 1;
        }
        std::signal(SIGPIPE, SIG_IGN);
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_handler = OnSignal;
        ::sigemptyset(&sa.sa_mask);
        ::sigaction(SIGTERM, &sa, nullptr);
        ::sigaction(SIGINT, &sa, nullptr);
        std::thread watcher([&] {
            char c;
            while (::read(g_stopPipe[0], &c, 1) < 0 && errno == EINTR) {
            }
            zebd::NotifyStopping();
            // The streams end and the listener closes at once; requests in
            // flight are answered within the drain time.
            service.Stop();
            server.Stop();
        });

        // Commits are durable in the store's log; a fraction of a second
        // after the last one the log is brought into the file, so that it
        // holds only the last moments. A failure is told once until it mends.
        std::mutex keeperMutex;
        std::condition_variable keeperWake;
        bool keeperStop = false;
        std::thread keeper([&] {
            bool failing = false;
            std::unique_lock<std::mutex> lock(keeperMutex);
            while (!keeperWake.wait_for(lock, std::chrono::milliseconds(100), [&] { return keeperStop; })) {
                ZEBStoreError err;
                const bool ok = store->Checkpoint(0.2, &err);
                if (!ok && !failing)
                    std::fprintf(stderr, "zebd: the store's log could not be brought into its file: %s\n",
                                 err.message.c_str());
                failing = !ok;
            }
        });

        const std::string shown = opt.host.find(':') != std::string::npos ? "[" + opt.host + "]" : opt.host;
        if (web.Count() > 0) std::fprintf(stderr, "web editor: %zu files from %s\n", web.Count(), web.Root().c_str());
        store->Announce("zebd", std::string(tls ? "https" : "http") + "://" + shown + ":" + std::to_string(port));
        std::fprintf(stderr, "listening on %s://%s:%d\n", tls ? "https" : "http", shown.c_str(), port);
        zebd::NotifyReady();
        server.Run();
        OnSignal(0);
        watcher.join();
        {
            std::lock_guard<std::mutex> lock(keeperMutex);
            keeperStop = true;
        }
        keeperWake.notify_all();
        keeper.join();
    }
    // The store is closed here: a new zebd may open it once this one exits.
    store.reset();
    std::fprintf(stderr, "zebd: stopped\n");
    return result;
}
