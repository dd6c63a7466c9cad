// SPDX-License-Identifier: MIT
// Raw connections to zebd for the transport's tests: bytes sent exactly as
// given (pipelined, split, malformed), answers read as they come.
#ifndef ZEBD_TEST_WIRE_H
#define ZEBD_TEST_WIRE_H

#include "harness.h"

#include <netinet/tcp.h>
#include <poll.h>

#include <algorithm>

namespace zebdtest {
namespace wire {

// One raw connection: bytes sent as given, the answers read as they come.
class Wire {
 public:
    explicit Wire(int port) {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(0x7f000001);
        if (::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(m_fd);
            m_fd = -1;
        }
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Wire() {
        if (m_fd >= 0) ::close(m_fd);
    }
    bool Ok() const { return m_fd >= 0; }
    bool Send(const std::string& bytes) {
        return ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
    }
    void HalfClose() { ::shutdown(m_fd, SHUT_WR); }
    // Reads until `done(text)` holds, the peer closed, or `wait` passed.
    template <class Done>
    std::string ReadUntil(Done done, std::chrono::milliseconds wait = std::chrono::milliseconds(5000)) {
        const auto end = std::chrono::steady_clock::now() + wait;
        while (!done(m_in) && !m_closed) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) break;
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buf[65536];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
            if (n <= 0) {
                m_closed = true;
                break;
            }
            m_in.append(buf, static_cast<std::size_t>(n));
        }
        return m_in;
    }
    std::string ReadAll(std::chrono::milliseconds wait = std::chrono::milliseconds(5000)) {
        return ReadUntil([](const std::string&) { return false; }, wait);
    }
    bool Closed() const { return m_closed; }
    int Fd() const { return m_fd; }

 private:
    int m_fd = -1;
    bool m_closed = false;
    std::string m_in;
};

inline int Status(const std::string& answer) {
    int status = 0;
    std::sscanf(answer.c_str(), "HTTP/1.1 %d", &status);
    return status;
}

// The statuses of the answers in `text`, in order (each answer's length is
// taken from its Content-Length).
inline std::vector<int> Statuses(const std::string& text, std::vector<std::string>* bodies = nullptr) {
    std::vector<int> out;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t head = text.find("\r\n\r\n", at);
        if (head == std::string::npos || text.compare(at, 9, "HTTP/1.1 ") != 0) break;
        out.push_back(std::atoi(text.c_str() + at + 9));
        std::size_t length = 0;
        const std::size_t cl = text.find("Content-Length: ", at);
        if (cl != std::string::npos && cl < head) length = std::strtoul(text.c_str() + cl + 16, nullptr, 10);
        if (bodies != nullptr) bodies->push_back(text.substr(head + 4, length));
        at = head + 4 + length;
    }
    return out;
}

inline std::size_t RssKb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.compare(0, 6, "VmRSS:") == 0) return std::strtoul(line.c_str() + 6, nullptr, 10);
    return 0;
}

// Raises this process's descriptor limit to at least `n` (bounded by the hard limit).
inline bool RaiseFileLimit(rlim_t n) {
    rlimit l;
    if (::getrlimit(RLIMIT_NOFILE, &l) != 0) return false;
    if (l.rlim_cur >= n) return true;
    l.rlim_cur = std::min(n, l.rlim_max);
    return ::setrlimit(RLIMIT_NOFILE, &l) == 0 && l.rlim_cur >= n;
}

// Reads what is there without waiting and counts the answers begun in it.
inline std::size_t DrainCount(int fd, std::string& tail) {
    std::size_t count = 0;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) break;
        std::string text = tail + std::string(buf, static_cast<std::size_t>(n));
        for (std::size_t at = 0; (at = text.find("HTTP/1.1 200", at)) != std::string::npos; at += 12) ++count;
        tail = text.size() > 11 ? text.substr(text.size() - 11) : text;
    }
    return count;
}

}  // namespace wire
}  // namespace zebdtest

#endif  // ZEBD_TEST_WIRE_H
