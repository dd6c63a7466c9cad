// SPDX-License-Identifier: MIT
// Reading a store without writing anything: for a file or folder that may
// not be written (another user's, a read-only mount), and for tools that
// only look. SQLite cannot read a log-mode file read-only without writing
// its shared-memory file, so the file is opened immutable when no log
// beside it holds commits, and otherwise a private copy of the file and its
// log is read. Either way every check of an open is made.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "store/store_impl.h"

namespace zebstore {

namespace {

// "file:" URI of a path, with what a URI gives meaning to escaped.
std::string ImmutableUri(const std::string& path) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : path) {
        if (c == '%' || c == '?' || c == '#' || c < 0x20 || c >= 0x7f) {
            uri += '%';
            uri += kHex[c >> 4];
            uri += kHex[c & 15];
        } else {
            uri += static_cast<char>(c);
        }
    }
    return uri + "?immutable=1";
}

// Copies `from` to a new file `to` (0600). False with errno set.
bool CopyFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        errno = err;
        return false;
    }
    char buffer[65536];
    bool ok = true;
    while (ok) {
        const ssize_t n = ::read(in, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = ::write(out, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += w;
        }
    }
    const int err = errno;
    ::close(in);
    ::close(out);
    errno = err;
    return ok;
}

}  // namespace

void RemoveScratch(const std::string& folder) {
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (struct dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") ::unlink((folder + "/" + name).c_str());
        }
        ::closedir(dir);
    }
    ::rmdir(folder.c_str());
}

bool OpenReadOnly(StoreState& s, const IZEBStore::Options& options, bool locked, ZEBStoreError* error) {
    const std::string& path = s.path;
    s.readOnly = true;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return Fail(error, ZEBSTORE_NOT_FOUND, path + ": no such store");
        return Fail(error, ZEBSTORE_IO, path + ": " + Errno(errno));
    }
    if (!S_ISREG(st.st_mode)) return Fail(error, ZEBSTORE_NOT_DATABASE, path + ": not a regular file");
    // A writer holds the lock exclusively: a reader shares it, so that no
    // writer changes the file while it is read.
    LockRequest how;
    how.shared = true;
    how.wait = options.wait;
    if (!locked && !TakeLock(path, s.lockFd, how, error)) return false;
    if (::faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0)
        return Fail(error, ZEBSTORE_IO, path + ": cannot read: " + Errno(errno));
    bool notDatabase = false;
    const std::string fault = HeaderFault(path, &notDatabase);
    if (!fault.empty())
        return Fail(error, notDatabase ? ZEBSTORE_NOT_DATABASE : ZEBSTORE_DAMAGED,
                    path + ": " + (notDatabase ? "" : "damaged: ") + fault);
    if (Exists(path + "-journal"))
        return Fail(error, ZEBSTORE_IO,
                    path + ": " + path + "-journal beside it holds an unfinished change; open the store for writing");
    // The log beside the file is judged as for a writer, before it is read.
    s.vfs = options.vfs;
    if (!s.CheckLog(error)) return false;
    struct stat log;
    const bool hasLog = ::stat((path + "-wal").c_str(), &log) == 0 && log.st_size > 0;
    if (!hasLog) {
        s.sqlName = ImmutableUri(path);
    } else {
        const char* base = std::getenv("TMPDIR");
        std::string folder = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zebstore-read-XXXXXX";
        if (::mkdtemp(&folder[0]) == nullptr)
            return Fail(error, ZEBSTORE_IO, path + ": cannot make a folder to read a copy in: " + Errno(errno));
        s.scratch = folder;
        const std::string copy = folder + "/store";
        for (const char* side : {"", "-wal"}) {
            if (!CopyFile(path + side, copy + side))
                return Fail(error, ZEBSTORE_IO, path + ": cannot read " + path + side + ": " + Errno(errno));
        }
        s.sqlName = copy;
    }
    if (!OpenExisting(s, options, error) || !s.CheckIdentity(error)) {
        if (s.db != nullptr) sqlite3_close_v2(s.db);
        s.db = nullptr;
        return false;
    }
    return true;
}

}  // namespace zebstore
