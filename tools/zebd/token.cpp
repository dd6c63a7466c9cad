// SPDX-License-Identifier: MIT
#include "token.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zebd {

namespace {

// Gives the service its bearer token, from an existing file or from a newly made one.
// LoadOrCreateToken opens the path first and calls Create only when nothing is there; Create draws
// bytes with ReadRandom, writes them as hex with WriteAll and hands the text back once it is
// synced to disk. An existing file must pass the type, mode and content checks before its text is
// used. TokenEquals stands apart and shares no state with the rest.
constexpr std::size_t kTokenBytes = 32;
constexpr std::size_t kMaxFile = 4096;

bool ReadRandom(unsigned char* out, std::size_t n, std::string& error) {
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = std::string("cannot open /dev/urandom: ") + std::strerror(errno);
        return false;
    }
    std::size_t got = 0;
    while (got < n) {
        const ssize_t r = ::read(fd, out + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        // A read may return fewer bytes than asked, so the loop goes on from `got`; an end of file
        // counts as failure, as a partly filled buffer must not become a token.
        if (r <= 0) {
            error = "cannot read /dev/urandom";
            ::close(fd);
            return false;
        }
        got += static_cast<std::size_t>(r);
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        done += static_cast<std::size_t>(w);
    }
    return true;
}

bool Create(const std::string& path, std::string& token, std::string& error) {
    unsigned char raw[kTokenBytes];
    if (!ReadRandom(raw, sizeof raw, error)) return false;
    static const char hex[] = "0123456789abcdef";
    std::string text;
    // Each byte gives two digits, high half first: 0xa7 becomes "a7", so 32 bytes make 64
    // characters.
    for (unsigned char b : raw) {
        text += hex[b >> 4];
        text += hex[b & 15];
    }
    std::memset(raw, 0, sizeof raw);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        error = "cannot create token file " + path + ": " + std::strerror(errno);
        return false;
    }
    // The mode given to open is lowered by the umask, never raised; make sure.
    const bool ok = ::fchmod(fd, 0600) == 0 && WriteAll(fd, text + "\n") && ::fsync(fd) == 0;
    // Kept at once, since close and unlink may change errno before the message is built.
    const int err = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(path.c_str());
        error = "cannot write token file " + path + ": " + std::strerror(err);
        return false;
    }
    token = text;
    return true;
}

}  // namespace

bool LoadOrCreateToken(const std::string& path, std::string& token, bool& created, std::string& error) {
    created = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Only a missing file leads to a new token; any other failure, such as a refused
        // permission or a symbolic link, is reported.
        if (errno != ENOENT) {
            error = "cannot open token file " + path + ": " + std::strerror(errno);
            return false;
        }
        if (!Create(path, token, error)) return false;
        created = true;
        return true;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = "token file " + path + " is not a regular file";
        return false;
    }
    // Any group or other bit refuses the file: 0640 & 077 is 040, while 0600 gives 0.
    if ((st.st_mode & 077) != 0) {
        ::close(fd);
        error = "token file " + path + " may be read or written by others; make it private (chmod 600)";
        return false;
    }
    std::string text;
    char buffer[512];
    ssize_t r;
    while ((r = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= kMaxFile) text.append(buffer, r);
    ::close(fd);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    bool printable = true;
    for (char c : text) printable = printable && c > ' ' && c < 127;
    if (text.size() < 16 || text.size() > kMaxFile || !printable) {
        error = "token file " + path + " holds no usable token (16 to 4096 printable characters on one line)";
        return false;
    }
    token = text;
    return true;
}

bool TokenEquals(const std::string& a, const std::string& b) {
    // Every byte of the longer text is looked at, whatever matched before.
    const std::size_t n = a.size() > b.size() ? a.size() : b.size();
    // Unequal lengths must count from the start: the shorter text is padded with zero bytes, so
    // "ab" and "ab" plus a NUL would otherwise compare equal.
    unsigned char diff = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = i < a.size() ? static_cast<unsigned char>(a[i]) : 0;
        const unsigned char y = i < b.size() ? static_cast<unsigned char>(b[i]) : 0;
        diff |= x ^ y;
    }
    return diff == 0;
}

}  // namespace zebd
