// SPDX-License-Identifier: MIT
#include "options.h"

#include "jsonbody.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace zebd {

// Fills one Options value from the command line and, when --config names one, from a JSON settings
// file. ParseOptions walks argv first and notes in a Given which of the four shared settings were
// typed; ReadSettings then fills in just the ones left over, so the command line wins wherever
// --config stands in it. Number and SplitListen write their results only on success, so a setting
// that no source gives keeps its default from Options. Rules that join two options are checked
// last, on the merged result. A failure leaves its reason in error and ends the parse with 2.
const char* const kUsage =
    "usage: zebd [--store DB] [--listen ADDR:PORT] [--token-file FILE] [--web DIR]\n"
    "            [--config FILE] [--channels N] [--threads N] [--max-body BYTES]\n"
    "            [--command-timeout-ms MS] [--event-history N]\n"
    "            [--tls-cert FILE --tls-key FILE]\n"
    "            [--fleet ENDPOINTS --device-id ID [--fleet-prefix P]]\n"
    "            [limits] [--log-level LEVEL] [--access-log N]\n"
    "\n"
    "The configuration service: the tables of every catalogue record kept in a\n"
    "store, served as an HTTP JSON API on a loopback address by default.\n"
    "\n"
    "  --store DB            store file (default $XDG_DATA_HOME/zebconfig/zebd.db,\n"
    "                        else ~/.local/share/zebconfig/zebd.db)\n"
    "  --listen ADDR:PORT    address to serve on (default 127.0.0.1:8750; port 0\n"
    "                        picks a free one). An address that is not loopback\n"
    "                        needs --token-file naming an existing token file.\n"
    "                        A port in use by another program is an error (exit 1).\n"
    "  --token-file FILE     bearer token file (default: zebd.token beside the\n"
    "                        store); made with mode 0600 when missing\n"
    "  --web DIR             files of the browser editor\n"
    "  --config FILE         settings file (JSON): \"listen\", \"store\", \"token-file\",\n"
    "                        \"web\" as the options of those names (which win),\n"
    "                        and row counts: {\"channels\": N, \"rows\": {\"TYPE\": N}}\n"
    "  --channels N          channels of the recorder (default 4)\n"
    "  --threads N           worker threads that run requests (default 16); open,\n"
    "                        idle and streaming connections hold no thread\n"
    "  --loops N             event-loop threads that own the connections (default\n"
    "                        half the cores, at most 4)\n"
    "  --command-timeout-ms  time-out of a typed command (default 5000)\n"
    "  --event-history N     commit events kept for event streams that resume\n"
    "                        with Last-Event-ID (default 1024; 0 to 1000000)\n"
    "  --tls-cert, --tls-key serve HTTPS with this certificate and key (PEM): TLS\n"
    "                        1.3, and 1.2 with ECDHE AEAD suites only; answers carry\n"
    "                        HSTS. The key file must not be readable by group or\n"
    "                        others\n"
    "\n"
    "Limits (a request past one is refused with the status shown and its\n"
    "connection closed; no body byte is read before the token is checked):\n"
    "  --max-connections N   connections open at once (default 4096; 503)\n"
    "  --max-per-peer N      connections open at once from one address (default 1024; 503)\n"
    "  --idle-timeout-ms MS  an idle connection is closed after (default 30000)\n"
    "  --header-timeout-ms MS  time to send a request's head (default 10000; 408)\n"
    "  --body-timeout-ms MS  time to send a request's body (default 30000; 408)\n"
    "  --handshake-timeout-ms MS  time for a TLS handshake (default 10000)\n"
    "  --max-headers N       header fields in a request (default 64; 431)\n"
    "  --max-header-bytes N  request line and header fields (default 16384; 431)\n"
    "  --max-body BYTES      largest body of a table or profile write (default 16 MiB; 413)\n"
    "  --max-command-body BYTES  largest body of a command (default 1 MiB; 413)\n"
    "                        A body on GET, HEAD or a page is refused (413), one\n"
    "                        without a valid token too (401).\n"
    "  --stream-buffer BYTES unsent bytes of an event stream before its reader is\n"
    "                        dropped (default 262144)\n"
    "\n"
    "Logging (standard error):\n"
    "  --log-level LEVEL     error (faults), warn (default: also refusals, never a\n"
    "                        success), info (also failed TLS handshakes and dropped\n"
    "                        event streams) or debug\n"
    "  --access-log N        also one line per answer, at most N a second (default 0:\n"
    "                        none); lines past the rate are counted, not written\n"
    "\n"
    "Fleet (one desired configuration for many recorders, kept in etcd):\n"
    "  --fleet ENDPOINTS     etcd client URLs (comma-separated): take this device's\n"
    "                        desired configuration from the fleet and report status\n"
    "  --device-id ID        this device's ID in the fleet (with --fleet)\n"
    "  --fleet-prefix P      the fleet's key prefix in etcd (default /zebconfig/)\n"
    "  --fleet-lease-seconds N  how soon a dead device shows offline (default 10)\n"
    "\n"
    "  -h, --help            this text\n";

namespace {

// Accepts text only when all of it is one decimal number from lo to hi, both ends included. On
// failure out keeps its old value, and the caller reports the option as a bad value.
bool Number(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    // strtoll tells of an overflow through errno and never clears it, so a stale value would
    // refuse a good number.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    // The errno test is not covered by the range test: a number too large comes back as LLONG_MAX,
    // which is within range for --max-body and --max-command-body. The end test refuses trailing
    // text: with the range 1 to 4096, "16" passes, "16k" stops at the k, and "0" is below lo.
    if (errno != 0 || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool SplitListen(const std::string& text, std::string& host, int& port) {
    std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) return false;
    std::string h = text.substr(0, colon);
    // The brackets belong to the written form, not to the address: "[::1]:8750" gives the host
    // "::1". The size test keeps a lone "[" from being taken for a pair.
    if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
    long long p = 0;
    // An empty host, as in ":8750", is refused rather than taken for all addresses. Port 0 is
    // allowed and lets the system pick a free one.
    if (h.empty() || !Number(text.substr(colon + 1), 0, 65535, p)) return false;
    host = h;
    port = static_cast<int>(p);
    return true;
}

// The settings of the --config file that options also give; an option given
// on the command line wins over the file.
struct Given {
    // Each flag is set by ParseOptions when its option is met in argv and read by ReadSettings to
    // leave that setting alone. A new setting that both sources can give needs a flag here, or the
    // file would override the command line.
    bool store = false, listen = false, tokenFile = false, web = false;
};

// Copies the four text settings of the file into out, except those marked in given. Runs after the
// whole of argv is read, because given is complete only then. Settings copied before an error stay
// in out, so the caller must not use out after a false.
bool ReadSettings(const std::string& file, const Given& given, Options& out, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot read " + file;
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    Json::Value config;
    std::string why;
    if (ParseJson(text.str(), config, why) != kParsed || !config.isObject()) {
        // why is empty when the text parsed well but its root is something else, such as an array;
        // the message then has to come from here.
        error = file + ": " + (why.empty() ? "not a JSON object" : why);
        return false;
    }
    // Other keys are passed over without an error here: the same file also holds the row counts,
    // which main reads from it through ReadCounts.
    for (const char* key : {"listen", "store", "token-file", "web"}) {
        const Json::Value* v = config.find(key, key + std::strlen(key));
        if (v == nullptr) continue;
        // The type is checked before given is looked at, so a number or an empty text is an error
        // even for a setting that the command line overrides.
        if (!v->isString() || v->asString().empty()) {
            error = file + ": \"" + key + "\" wants a text";
            return false;
        }
        const std::string value = v->asString();
        const std::string name = key;
        // The address is parsed only if it will be used: with --listen typed, a "listen" text of
        // the wrong form in the file goes unnoticed.
        if (name == "listen" && !given.listen) {
            if (!SplitListen(value, out.host, out.port)) {
                error = file + ": \"listen\" wants ADDR:PORT, e.g. 127.0.0.1:8750";
                return false;
            }
        } else if (name == "store" && !given.store) {
            out.store = value;
        } else if (name == "token-file" && !given.tokenFile) {
            out.tokenFile = value;
            // A token file named in the settings file counts as given, just as --token-file does;
            // main asks for this before it serves on an address that is not loopback.
            out.tokenFileGiven = true;
        } else if (name == "web" && !given.web) {
            out.web = value;
        }
    }
    return true;
}

}  // namespace

// Expects out to hold the defaults, since it writes only what it is given. An option that comes
// twice keeps its last value. On 2, out may be partly filled and is not to be used.
int ParseOptions(int argc, char** argv, Options& out, std::string& error) {
    Given given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            std::fputs(kUsage, stdout);
            return 1;
        }
        // Beyond the help options, tested above, each option takes a value, so a last argument
        // standing alone cannot be valid, whether its name is known or not.
        if (i + 1 >= argc) {
            error = "unknown option or missing value: " + arg;
            return 2;
        }
        // The next argument is the value whatever it looks like: in "--store --web", the store is
        // named "--web". The extra step of i keeps the loop from reading the value as an option.
        const std::string value = argv[++i];
        long long n = 0;
        if (arg == "--store") {
            out.store = value;
            given.store = true;
        } else if (arg == "--listen") {
            if (!SplitListen(value, out.host, out.port)) {
                error = "--listen wants ADDR:PORT, e.g. 127.0.0.1:8750";
                return 2;
            }
            given.listen = true;
        } else if (arg == "--token-file") {
            out.tokenFile = value;
            out.tokenFileGiven = true;
            given.tokenFile = true;
        } else if (arg == "--web") {
            out.web = value;
            given.web = true;
        } else if (arg == "--config") {
            out.config = value;
        } else if (arg == "--tls-cert") {
            out.tlsCert = value;
        } else if (arg == "--fleet") {
            out.fleet = value;
        } else if (arg == "--device-id") {
            out.deviceId = value;
        } else if (arg == "--fleet-prefix") {
            out.fleetPrefix = value;
        } else if (arg == "--fleet-lease-seconds" && Number(value, 2, 3600, n)) {
            // The numeric options test name and range in one condition. When Number fails, the
            // chain runs on to the last else, which reports the bad value; no branch needs its own
            // error. The casts here rely on the upper bounds fitting the target type.
            out.fleetLeaseSeconds = static_cast<int>(n);
        } else if (arg == "--tls-key") {
            out.tlsKey = value;
        } else if (arg == "--channels" && Number(value, 1, 256, n)) {
            out.channels = static_cast<int>(n);
        } else if (arg == "--threads" && Number(value, 1, 4096, n)) {
            out.threads = static_cast<int>(n);
        } else if (arg == "--loops" && Number(value, 1, 256, n)) {
            out.loops = static_cast<int>(n);
        } else if (arg == "--max-connections" && Number(value, 1, 1000000, n)) {
            out.limits.maxConnections = static_cast<std::size_t>(n);
        } else if (arg == "--max-per-peer" && Number(value, 1, 1000000, n)) {
            out.limits.maxPerPeer = static_cast<std::size_t>(n);
        } else if (arg == "--idle-timeout-ms" && Number(value, 10, 86400000, n)) {
            out.limits.idleTimeoutMs = static_cast<int>(n);
        } else if (arg == "--header-timeout-ms" && Number(value, 10, 86400000, n)) {
            out.limits.headerTimeoutMs = static_cast<int>(n);
        } else if (arg == "--body-timeout-ms" && Number(value, 10, 86400000, n)) {
            out.limits.bodyTimeoutMs = static_cast<int>(n);
        } else if (arg == "--handshake-timeout-ms" && Number(value, 10, 86400000, n)) {
            out.limits.handshakeTimeoutMs = static_cast<int>(n);
        } else if (arg == "--max-headers" && Number(value, 8, 100000, n)) {
            out.limits.maxHeaders = static_cast<std::size_t>(n);
        } else if (arg == "--max-header-bytes" && Number(value, 1024, 1 << 24, n)) {
            // The upper bound 1 << 24 is 16777216 bytes; the one for --stream-buffer below, 1 <<
            // 30, is 1073741824.
            out.limits.maxHeaderBytes = static_cast<std::size_t>(n);
        } else if (arg == "--max-command-body" && Number(value, 1024, LLONG_MAX, n)) {
            out.maxCommandBody = static_cast<std::size_t>(n);
        } else if (arg == "--stream-buffer" && Number(value, 4096, 1 << 30, n)) {
            out.limits.streamBuffer = static_cast<std::size_t>(n);
        } else if (arg == "--log-level" && ParseLevel(value, out.logLevel)) {
        } else if (arg == "--access-log" && Number(value, 0, 1000000, n)) {
            out.accessLog = static_cast<int>(n);
        } else if (arg == "--max-body" && Number(value, 1024, LLONG_MAX, n)) {
            out.maxBody = static_cast<std::size_t>(n);
        } else if (arg == "--command-timeout-ms" && Number(value, 1, 3600000, n)) {
            out.commandTimeoutMs = static_cast<int>(n);
        } else if (arg == "--event-history" && Number(value, 0, 1000000, n)) {
            out.eventHistory = static_cast<std::size_t>(n);
        } else if (arg == "--command-delay-ms" && Number(value, 0, 3600000, n)) {
            out.commandDelayMs = static_cast<int>(n);
        } else {
            // Reached by an unknown name as well as by a known one whose value Number or
            // ParseLevel refused, hence a message that covers both.
            error = "unknown option or bad value: " + arg + " " + value;
            return 2;
        }
    }
    // Must stay after the loop, when given is complete, and before the checks below, so that they
    // see the merged settings.
    if (!out.config.empty() && !ReadSettings(out.config, given, out, error)) return 2;
    // True when exactly one of the two is set; both empty means no fleet agent is wanted.
    if (out.fleet.empty() != out.deviceId.empty()) {
        error = "--fleet and --device-id go together";
        return 2;
    }
    // The single character "/" meets both conditions. An empty prefix is let through.
    if (!out.fleetPrefix.empty() && (out.fleetPrefix.front() != '/' || out.fleetPrefix.back() != '/')) {
        error = "--fleet-prefix starts and ends with '/'";
        return 2;
    }
    // Same test as for the fleet pair: main turns TLS on by looking at tlsCert alone, so a
    // certificate without a key has to be stopped here.
    if (out.tlsCert.empty() != out.tlsKey.empty()) {
        error = "--tls-cert and --tls-key go together";
        return 2;
    }
    return 0;
}

}  // namespace zebd
