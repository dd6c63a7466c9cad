// SPDX-License-Identifier: MIT
// The lock beside a store that keeps it to one opener, the note in it that
// names the holder, and the wait for a holder to let go.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <thread>

#include "store/store_impl.h"

namespace zebstore {

namespace {

// The holder's note: "key=value" lines (pid, program, url).
std::string NoteValue(const std::string& note, const std::string& key) {
    size_t at = 0;
    while (at < note.size()) {
        size_t end = note.find('\n', at);
        if (end == std::string::npos) end = note.size();
        if (note.compare(at, key.size() + 1, key + "=") == 0) return note.substr(at + key.size() + 1, end - at - key.size() - 1);
        at = end + 1;
    }
    return "";
}

std::string ReadNote(int fd) {
    char buffer[512];
    std::string note;
    ssize_t n;
    off_t at = 0;
    while (note.size() < 4096 && (n = ::pread(fd, buffer, sizeof buffer, at)) > 0) {
        note.append(buffer, static_cast<size_t>(n));
        at += n;
    }
    return note;
}

// Only letters, digits and the punctuation of an address pass into a message.
std::string Clean(const std::string& text) {
    std::string out;
    for (char c : text) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u > 0x20 && u < 0x7f) out += c;
        if (out.size() >= 200) break;
    }
    return out;
}

// "in use by ..." from the note of the process that holds the lock.
std::string InUse(const std::string& path, int fd, double waited) {
    char seconds[32];
    std::snprintf(seconds, sizeof seconds, "%g", waited);
    const std::string note = ReadNote(fd);
    const std::string pid = Clean(NoteValue(note, "pid"));
    const std::string program = Clean(NoteValue(note, "program"));
    const std::string url = Clean(NoteValue(note, "url"));
    std::string message = path + ": in use by ";
    std::string detail = pid.empty() ? "" : "pid " + pid;
    if (!url.empty()) detail += (detail.empty() ? "" : ", ") + url;
    message += (program.empty() ? "another opener" : program) + (detail.empty() ? "" : " (" + detail + ")");
    if (waited > 0) message += "; waited " + std::string(seconds) + " s";
    if (!url.empty())
        message += "; change the configuration through the service at " + url + " (zebcfg --url " + url + " ...)";
    return message;
}

bool WriteNote(int fd, const std::string& note) {
    const char* data = note.data();
    size_t left = note.size();
    off_t at = 0;
    while (left > 0) {
        const ssize_t n = ::pwrite(fd, data, left, at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        at += n;
        left -= static_cast<size_t>(n);
    }
    return ::ftruncate(fd, at) == 0;
}

}  // namespace

// Takes the lock beside the store for this opener. The lock file itself may
// stay behind: only the kernel's lock counts, and a process that ends,
// however it ends, loses it. A reader takes it shared, and only when the
// file is there to be read: where nobody may make it, nobody writes.
bool TakeLock(const std::string& path, int& fd, const LockRequest& how, ZEBStoreError* error) {
    const std::string lock = path + ".lock";
    if (how.shared) {
        fd = ::open(lock.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return errno == ENOENT || errno == EACCES || errno == EPERM;
    } else {
        fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            return Fail(error, errno == ENOENT ? ZEBSTORE_NOT_FOUND : ZEBSTORE_IO,
                        path + ": cannot open the lock file " + lock + ": " + Errno(errno));
        struct stat st;
        if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && (st.st_mode & 07777) != 0600) ::fchmod(fd, 0600);
    }
    const auto start = std::chrono::steady_clock::now();
    const double seconds = how.wait > 0 ? (how.wait < 1e6 ? how.wait : 1e6) : 0;
    const auto deadline = start + std::chrono::milliseconds(static_cast<long long>(seconds * 1000));
    std::chrono::steady_clock::duration pause = std::chrono::milliseconds(5);
    while (::flock(fd, (how.shared ? LOCK_SH : LOCK_EX) | LOCK_NB) != 0) {
        const int err = errno;
        if (err == EINTR) continue;
        const auto now = std::chrono::steady_clock::now();
        if (err == EWOULDBLOCK && now < deadline) {
            std::this_thread::sleep_for(std::min(pause, deadline - now));
            if (pause < std::chrono::milliseconds(100)) pause *= 2;
            continue;
        }
        const std::string message = err == EWOULDBLOCK
                                        ? InUse(path, fd, seconds)
                                        : path + ": cannot lock " + lock + ": " + Errno(err);
        ::close(fd);
        fd = -1;
        return Fail(error, err == EWOULDBLOCK ? ZEBSTORE_IN_USE : ZEBSTORE_IO, message);
    }
    // The note of an earlier holder goes: this opener's own replaces it.
    if (!how.shared) WriteNote(fd, "pid=" + std::to_string(::getpid()) + "\n");
    return true;
}

bool WriteHolderNote(int fd, const std::string& program, const std::string& url) {
    return fd >= 0 && WriteNote(fd, "pid=" + std::to_string(::getpid()) + "\nprogram=" + Clean(program) +
                                        "\nurl=" + Clean(url) + "\n");
}

}  // namespace zebstore
