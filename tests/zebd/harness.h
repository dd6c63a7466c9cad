// SPDX-License-Identifier: MIT
// A real zebd, started as a child process on a free loopback port, and an
// HTTP client that talks to it.
#ifndef ZEBD_TEST_HARNESS_H
#define ZEBD_TEST_HARNESS_H

#include <httplib.h>
#include <json/json.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <atomic>
#include <condition_variable>
#include <vector>

namespace zebdtest {

// The folders made by TempDir, removed with everything in them when the
// test program ends.
class Scratch {
 public:
    static Scratch& Get() {
        static Scratch s;
        return s;
    }
    void Add(const std::string& dir) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_dirs.push_back(dir);
    }
    ~Scratch() {
        for (const auto& d : m_dirs)
            ::nftw(d.c_str(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
                   FTW_DEPTH | FTW_PHYS);
    }

 private:
    std::mutex m_mutex;
    std::vector<std::string> m_dirs;
};

inline std::string TempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base != nullptr ? base : "/tmp") + "/zebd-test-XXXXXX";
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    const char* made = ::mkdtemp(buf.data());
    if (made == nullptr) return "";
    Scratch::Get().Add(made);
    return made;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline Json::Value Parse(const std::string& text) {
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errors;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    if (!r->parse(text.data(), text.data() + text.size(), &v, &errors)) return Json::Value("<not JSON: " + text + ">");
    return v;
}

inline std::string Text(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

class Zebd {
 public:
    explicit Zebd(const std::string& dir) : m_dir(dir) {}
    ~Zebd() { Kill(); }

    // Starts zebd with the store, token file and web root in the test's
    // folder, plus `extra`; false when it did not print its address.
    bool Start(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> args = {ZEBD_PROGRAM, "--store", m_dir + "/zebd.db", "--listen", "127.0.0.1:0",
                                         "--token-file", m_dir + "/token"};
        args.insert(args.end(), extra.begin(), extra.end());
        return Spawn(args);
    }

    bool Spawn(const std::vector<std::string>& args) {
        int err[2];
        if (::pipe(err) != 0) return false;
        m_pid = ::fork();
        if (m_pid == 0) {
            if (m_fileLimit > 0) {
                const rlimit limit{static_cast<rlim_t>(m_fileLimit), static_cast<rlim_t>(m_fileLimit)};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            ::dup2(err[1], 2);
            ::close(err[0]);
            ::close(err[1]);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            std::vector<char*> argv;
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(err[1]);
        m_err = ::fdopen(err[0], "r");
        // Read stderr until the address is printed, then keep reading it in the background.
        char line[4096];
        while (std::fgets(line, sizeof line, m_err) != nullptr) {
            Log(line);
            const std::string text = line;
            const std::size_t at = text.find("://127.0.0.1:");
            const int port = text.rfind("listening on http", 0) == 0 && at != std::string::npos
                                 ? std::atoi(text.c_str() + at + 13)
                                 : 0;
            if (port > 0) {
                m_port = port;
                m_reader = std::thread([this] {
                    char l[4096];
                    while (std::fgets(l, sizeof l, m_err) != nullptr) Log(l);
                });
                m_token = ReadFile(m_dir + "/token");
                while (!m_token.empty() && m_token.back() == '\n') m_token.pop_back();
                return true;
            }
        }
        Wait();
        return false;
    }

    // SIGTERM and the exit status (-1 when it did not exit by itself).
    int Stop(int sig = SIGTERM) {
        if (m_pid <= 0) return m_status;
        ::kill(m_pid, sig);
        return Wait();
    }
    void Kill() { Stop(SIGKILL); }

    int Wait() {
        if (m_pid > 0) {
            int status = 0;
            ::waitpid(m_pid, &status, 0);
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
            m_pid = -1;
        }
        if (m_reader.joinable()) m_reader.join();
        if (m_err != nullptr) {
            std::fclose(m_err);
            m_err = nullptr;
            // A sanitizer's report in the service fails the test, also when
            // the test kills the service and so never sees its exit status.
            const std::string logs = Logs();
            for (const char* report : {"WARNING: ThreadSanitizer:", "ERROR: AddressSanitizer:",
                                       "ERROR: LeakSanitizer:", "runtime error:"})
                if (logs.find(report) != std::string::npos) ADD_FAILURE() << "zebd: " << report << "\n" << logs;
        }
        return m_status;
    }

    // The largest file the next start may write (RLIMIT_FSIZE); 0: no limit.
    void LimitFileSize(long bytes) { m_fileLimit = bytes; }

    int Port() const { return m_port; }
    const std::string& Token() const { return m_token; }
    pid_t Pid() const { return m_pid; }
    std::string Logs() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_logs;
    }
    // The log once it holds `text` (a line is written just after its answer).
    std::string LogsWith(const std::string& text) {
        for (int i = 0; i < 200; ++i) {
            const std::string logs = Logs();
            if (logs.find(text) != std::string::npos) return logs;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Logs();
    }

    std::unique_ptr<httplib::Client> Client(bool auth = true) const {
        auto c = std::make_unique<httplib::Client>("127.0.0.1", m_port);
        c->set_read_timeout(20, 0);
        c->set_write_timeout(20, 0);
        c->set_tcp_nodelay(true);  // a body is not held back for the answer to its headers
        if (auth) c->set_default_headers({{"Authorization", "Bearer " + m_token}});
        return c;
    }

 private:
    void Log(const char* line) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_logs += line;
    }

    std::string m_dir;
    pid_t m_pid = -1;
    long m_fileLimit = 0;
    int m_status = -1;
    int m_port = 0;
    std::string m_token;
    FILE* m_err = nullptr;
    std::thread m_reader;
    std::mutex m_mutex;
    std::string m_logs;
};

// A raw exchange on a new connection: sends `request` as it is and returns
// what came back until the server closed or `wait` passed.
inline std::string Raw(int port, const std::string& request, std::chrono::milliseconds wait = std::chrono::milliseconds(5000)) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(port));
    addr.sin_addr.s_addr = htonl(0x7f000001);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return "";
    }
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    timeval tv{static_cast<time_t>(wait.count() / 1000), static_cast<suseconds_t>((wait.count() % 1000) * 1000)};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) out.append(buf, n);
    ::close(fd);
    return out;
}

// Reads an event stream: the events' data objects, in order.
class EventReader {
 public:
    EventReader(const Zebd& zebd) : m_client(zebd.Client()) {}
    ~EventReader() { Close(); }

    // Starts reading; returns once the stream has begun (subscribed).
    bool Open() {
        m_thread = std::thread([this] {
            m_client->Get("/api/events", [&](const char* data, size_t len) {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_buffer.append(data, len);
                std::size_t end;
                while ((end = m_buffer.find("\n\n")) != std::string::npos) {
                    const std::string block = m_buffer.substr(0, end);
                    m_buffer.erase(0, end + 2);
                    if (block.find(": subscribed") != std::string::npos) m_open = true;
                    const std::size_t d = block.find("data: ");
                    if (d != std::string::npos) {
                        const std::string id = block.substr(0, block.find('\n'));
                        m_events.push_back(Parse(block.substr(d + 6, block.find('\n', d) - d - 6)));
                        m_ids.push_back(id);
                    }
                }
                m_cv.notify_all();
                return !m_stop;
            });
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ended = true;
            m_cv.notify_all();
        });
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_cv.wait_for(lock, std::chrono::seconds(10), [this] { return m_open || m_ended; }) && m_open;
    }

    // Waits until `n` events arrived (or the time ran out); returns them.
    std::vector<Json::Value> Wait(std::size_t n, std::chrono::milliseconds wait = std::chrono::milliseconds(10000)) {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cv.wait_for(lock, wait, [&] { return m_events.size() >= n || m_ended; });
        return m_events;
    }
    std::vector<std::string> Ids() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ids;
    }
    bool Ended() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_ended;
    }
    void Close() {
        m_stop = true;
        if (m_thread.joinable()) {
            // The callback sees m_stop at the next bytes; the server pings
            // within a few seconds, and stopping the client ends it sooner.
            m_client->stop();
            m_thread.join();
        }
    }

 private:
    std::unique_ptr<httplib::Client> m_client;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::string m_buffer;
    std::vector<Json::Value> m_events;
    std::vector<std::string> m_ids;
    bool m_open = false;
    bool m_ended = false;
    std::atomic<bool> m_stop{false};
};

}  // namespace zebdtest

#endif  // ZEBD_TEST_HARNESS_H
