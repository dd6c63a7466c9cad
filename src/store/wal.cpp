// SPDX-License-Identifier: MIT
// The write-ahead log read before SQLite replays it, the store's identity
// and generation, the file's identity while it is open, and the file
// operations the store makes itself.
#include "store/wal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "store/sql.h"

namespace zebstore {

namespace {

// ------------------------------------------------------------------ the log's format

const uint32_t kWalMagic = 0x377f0682;  // the low bit chooses big-endian checksums
const uint32_t kWalVersion = 3007000;
const size_t kWalHeader = 32;
const size_t kFrameHeader = 24;

uint32_t Be32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
uint32_t Le32(const unsigned char* p) {
    return (static_cast<uint32_t>(p[3]) << 24) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[1]) << 8) | p[0];
}

struct Sum {
    uint32_t s0 = 0, s1 = 0;
    bool operator==(const Sum& o) const { return s0 == o.s0 && s1 == o.s1; }
};

// The log's checksum: 32-bit words in pairs, each pair added into both halves.
void Add(Sum& sum, const unsigned char* p, size_t n, bool big) {
    for (size_t i = 0; i + 8 <= n; i += 8) {
        const uint32_t x0 = big ? Be32(p + i) : Le32(p + i);
        const uint32_t x1 = big ? Be32(p + i + 4) : Le32(p + i + 4);
        sum.s0 += x0 + sum.s1;
        sum.s1 += x1 + sum.s0;
    }
}

bool ValidPageSize(uint32_t size) { return size >= 512 && size <= 65536 && (size & (size - 1)) == 0; }

struct Frame {
    const unsigned char* p;
    uint32_t page() const { return Be32(p); }
    uint32_t commitSize() const { return Be32(p + 4); }  // pages after a commit; 0 in other frames
    const unsigned char* salts() const { return p + 8; }
    Sum stored() const { return Sum{Be32(p + 16), Be32(p + 20)}; }
};

// Whether `f` carries the checksum its content gives from `seed`.
bool Verifies(const Frame& f, Sum seed, size_t pageSize, bool big) {
    Add(seed, f.p, 8, big);
    Add(seed, f.p + kFrameHeader, pageSize, big);
    return seed == f.stored();
}

bool ReadWhole(const std::string& path, std::string& out, bool& missing, std::string& error) {
    missing = false;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) {
            missing = true;
            return true;
        }
        error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    std::string data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = path + ": cannot read: " + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        data.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    out.swap(data);
    return true;
}

// Whether every page the frames hold (the last image of each) is the main
// file's page already.
bool InMain(const std::string& main, const unsigned char* frames, size_t count, size_t frameSize, size_t pageSize) {
    const int fd = ::open(main.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<char> page(pageSize);
    bool same = true;
    for (size_t i = 0; i < count && same; ++i) {
        const Frame f{frames + i * frameSize};
        bool later = false;
        for (size_t j = i + 1; j < count && !later; ++j) later = Frame{frames + j * frameSize}.page() == f.page();
        if (later || f.page() == 0) continue;
        const ssize_t n =
            ::pread(fd, page.data(), pageSize, static_cast<off_t>(f.page() - 1) * static_cast<off_t>(pageSize));
        same = n == static_cast<ssize_t>(pageSize) && std::memcmp(page.data(), f.p + kFrameHeader, pageSize) == 0;
    }
    ::close(fd);
    return same;
}

}  // namespace

bool CheckWal(const std::string& wal, const std::string& main, uint32_t pageSize, WalCheck& out, std::string& error) {
    out = WalCheck();
    std::string data;
    bool missing = false;
    if (!ReadWhole(wal, data, missing, error)) return false;
    // A header is written with the first frame; less than a header is a cut
    // in that first write.
    if (missing || data.size() < kWalHeader) return true;
    const unsigned char* h = reinterpret_cast<const unsigned char*>(data.data());
    const uint32_t magic = Be32(h);
    const bool magicOk = (magic & 0xfffffffeu) == kWalMagic;
    const uint32_t walPage = Be32(h + 8);
    const bool big = magicOk ? (magic & 1) != 0 : false;
    Sum computed;
    Add(computed, h, 24, big);
    const Sum stored{Be32(h + 24), Be32(h + 28)};
    const bool headerOk = magicOk && Be32(h + 4) == kWalVersion && ValidPageSize(walPage) && computed == stored;
    const size_t ps = headerOk ? walPage : (ValidPageSize(pageSize) ? pageSize : 4096);
    const size_t frameSize = kFrameHeader + ps;
    const size_t frames = (data.size() - kWalHeader) / frameSize;
    auto frame = [&](size_t i) { return Frame{h + kWalHeader + i * frameSize}; };

    if (!headerOk) {
        // Never written (zeros where a cut left it) is a torn tail. Anything
        // else is a header that was written and changed since, when frames
        // that verify stand behind it.
        bool zeros = true;
        for (size_t i = 0; i < kWalHeader; ++i) zeros = zeros && h[i] == 0;
        if (zeros || frames == 0) return true;
        bool consistent = false;
        for (bool order : {false, true}) {
            for (const Sum& seed : {stored, computed}) {
                consistent = consistent || Verifies(frame(0), seed, ps, order);
            }
            for (size_t i = 1; i < frames && !consistent; ++i) {
                consistent = std::memcmp(frame(i).salts(), frame(0).salts(), 8) == 0 &&
                             Verifies(frame(i), frame(i - 1).stored(), ps, order);
            }
        }
        // A header torn over the frames of the log before it (a truncation
        // that a cut took back) stands in front of pages that the main file
        // holds already: nothing is lost with them.
        if (consistent && InMain(main, h + kWalHeader, frames, frameSize, ps)) consistent = false;
        if (consistent)
            out.damage = wal + ": its header does not match its checksum, yet " + std::to_string(frames) +
                         " frames stand behind it";
        return true;
    }

    // The frames SQLite replays: those that verify from the header on, up to
    // the last commit among them.
    Sum seed = stored;
    size_t brk = frames;
    for (size_t i = 0; i < frames; ++i) {
        const Frame f = frame(i);
        if (f.page() == 0 || std::memcmp(f.salts(), h + 16, 8) != 0 || !Verifies(f, seed, ps, big)) {
            brk = i;
            break;
        }
        seed = f.stored();
        if (f.commitSize() != 0) out.replays = true;
    }
    if (brk == frames) return true;

    // Behind the break: frames of this log (its salts) that verify from
    // their predecessor's checksum. A commit is synced before the next one
    // is written, so when anything of this log was written after the end of
    // the transaction the break lies in, that transaction had reached the
    // disk whole: its failing frame is damage, not a cut.
    // A frame whose own checksum field was hit still passes on the sum its
    // content gives, so its successor is also tried from that.
    const Frame b = frame(brk);
    // Its commit mark counts when its salts are the log's, or when its
    // content verifies and only a salt was hit (a page number hit, even to
    // 0, leaves the mark beside it).
    const bool brkPlausible = std::memcmp(b.salts(), h + 16, 8) == 0 || Verifies(b, seed, ps, big);
    bool ended = brkPlausible && b.commitSize() != 0;
    Sum before = seed;  // the sum in front of frame i - 1
    for (size_t i = brk + 1; i < frames; ++i) {
        const Frame f = frame(i);
        const Frame prev = frame(i - 1);
        Sum content = before;
        Add(content, prev.p, 8, big);
        Add(content, prev.p + kFrameHeader, ps, big);
        before = prev.stored();
        const bool ok = f.page() != 0 && std::memcmp(f.salts(), h + 16, 8) == 0 &&
                        (Verifies(f, prev.stored(), ps, big) || Verifies(f, content, ps, big));
        if (!ok) continue;
        if (ended) {
            out.damage = wal + ": frame " + std::to_string(brk + 1) + " of " + std::to_string(frames) +
                         " does not match its checksum, and commits were written after it";
            return true;
        }
        if (f.commitSize() != 0) ended = true;
    }
    return true;
}

// ------------------------------------------------------------------ identity

int64_t MetaSum(const std::string& key, int64_t value) {
    std::string text = "meta";
    text += '\0';
    text += key;
    text += '\0';
    text += std::to_string(value);
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    int64_t out;
    std::memcpy(&out, &hash, sizeof out);
    return out;
}

bool ReadMeta(sqlite3* db, Meta& out, std::string& why, int& rc) {
    out = Meta();
    Stmt s(db, "SELECT key, value, checksum FROM meta");
    if (!s.Ok()) {
        rc = s.PrepareCode();
        why = std::string("cannot read the store's identity: ") + sqlite3_errmsg(db);
        return false;
    }
    bool store = false, generation = false;
    while ((rc = s.Step()) == SQLITE_ROW) {
        const std::string key = s.Text(0);
        const int64_t value = s.Int(1);
        if (MetaSum(key, value) != s.Int(2)) {
            why = "the store's " + key + " does not match its checksum";
            return false;
        }
        if (key == "store") {
            out.store = value;
            store = true;
        } else if (key == "generation") {
            out.generation = value;
            generation = true;
        } else if (key == "base") {
            out.base = value;
        }
    }
    if (rc != SQLITE_DONE) {
        why = std::string("cannot read the store's identity: ") + sqlite3_errmsg(db);
        return false;
    }
    rc = SQLITE_OK;
    if (!store || !generation) {
        why = "the store's identity is missing";
        return false;
    }
    out.present = true;
    return true;
}

bool ReadMainMeta(const std::string& path, const std::string& vfs, Meta& out, std::string& why) {
    std::string uri = path[0] == '/' ? "file://" : "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            static const char hex[] = "0123456789abcdef";
            uri += '%';
            uri += hex[(static_cast<unsigned char>(c) >> 4) & 15];
            uri += hex[static_cast<unsigned char>(c) & 15];
        } else {
            uri += c;
        }
    }
    uri += "?immutable=1";
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX,
                             vfs.empty() ? nullptr : vfs.c_str());
    bool ok = rc == SQLITE_OK;
    if (!ok) why = std::string("cannot read the file alone: ") + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (ok) ok = ReadMeta(db, out, why, rc);
    sqlite3_close_v2(db);
    return ok;
}

int64_t NewStoreId() {
    int64_t id = 0;
    while (id == 0) sqlite3_randomness(sizeof id, &id);
    return id;
}

bool IdOf(const std::string& path, FileId& out) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) return false;
    out.valid = true;
    out.dev = st.st_dev;
    out.ino = st.st_ino;
    out.size = st.st_size;
    out.ctimeSec = static_cast<int64_t>(st.st_ctim.tv_sec);
    out.ctimeNsec = st.st_ctim.tv_nsec;
    return true;
}

std::string Changed(const std::string& path, const FileId& id) {
    if (!id.valid) return "";
    FileId now;
    if (!IdOf(path, now)) {
        if (errno == ENOENT) return "removed";
        return std::string("no longer readable (") + std::strerror(errno) + ")";
    }
    if (now.dev != id.dev || now.ino != id.ino) return "replaced by another file";
    // Only this opener writes the file, and it notes the file after every
    // write: a change of size or status time is another program's.
    if (now.size != id.size || now.ctimeSec != id.ctimeSec || now.ctimeNsec != id.ctimeNsec)
        return "overwritten by another program";
    return "";
}

// ------------------------------------------------------------------ file operations

namespace {

int PlainFsync(const char* path, const char*) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    const int rc = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return rc;
}
int PlainLink(const char* from, const char* to) { return ::link(from, to) == 0 ? 0 : errno; }
int PlainRename(const char* from, const char* to) { return ::rename(from, to) == 0 ? 0 : errno; }
int PlainUnlink(const char* path, const char*) { return ::unlink(path) == 0 ? 0 : errno; }
int PlainSyncDir(const char* folder, const char*) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    int rc = ::fsync(fd) == 0 ? 0 : errno;
    // A file system that cannot sync a folder says so with EINVAL; its
    // names are then as durable as it makes them.
    if (rc == EINVAL) rc = 0;
    ::close(fd);
    return rc;
}

typedef int (*PathOp)(const char*, const char*);

PathOp Offered(sqlite3_vfs* vfs, const char* name, PathOp fallback) {
    if (vfs == nullptr || vfs->iVersion < 3 || vfs->xGetSystemCall == nullptr) return fallback;
    sqlite3_syscall_ptr p = vfs->xGetSystemCall(vfs, name);
    return p ? reinterpret_cast<PathOp>(p) : fallback;
}

}  // namespace

FileOps OpsFor(const std::string& vfsName) {
    sqlite3_vfs* vfs = vfsName.empty() ? nullptr : sqlite3_vfs_find(vfsName.c_str());
    FileOps ops;
    ops.fsyncPath = Offered(vfs, "zebstore_fsync", PlainFsync);
    ops.link = Offered(vfs, "zebstore_link", PlainLink);
    ops.rename = Offered(vfs, "zebstore_rename", PlainRename);
    ops.unlink = Offered(vfs, "zebstore_unlink", PlainUnlink);
    ops.syncDir = Offered(vfs, "zebstore_syncdir", PlainSyncDir);
    return ops;
}

}  // namespace zebstore
