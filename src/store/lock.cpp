// The lock beside a store that keeps it to one opener.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "store/store_impl.h"

namespace zebstore {

// Takes the lock beside the store for this opener. The lock file itself may
// stay behind: only the kernel's lock counts, and a process that ends,
// however it ends, loses it.
bool TakeLock(const std::string& path, int& fd, ZEBStoreError* error) {
    const std::string lock = path + ".lock";
    fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return Fail(error, errno == ENOENT ? ZEBSTORE_NOT_FOUND : ZEBSTORE_IO,
                    path + ": cannot open the lock file " + lock + ": " + Errno(errno));
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        ::close(fd);
        fd = -1;
        if (err == EWOULDBLOCK) return Fail(error, ZEBSTORE_IN_USE, path + ": in use by another opener");
        return Fail(error, ZEBSTORE_IO, path + ": cannot lock " + lock + ": " + Errno(err));
    }
    return true;
}

}  // namespace zebstore
