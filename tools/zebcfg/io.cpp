// SPDX-License-Identifier: MIT
#include "io.h"

#include "check.h"
#include "strict_json.h"

#include <fcntl.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace zebcfg {

// Moves JSON between files, standard streams and Json::Value under fixed limits, and prints the
// tool's error messages. ReadJson collects the bytes with ReadAll and passes them to ParseJson,
// which checks size and value count before the strict parser builds a tree. JsonText turns a tree
// back into text for WriteOut or WriteFileAtomically. Reading and file writing report failure as
// false plus a message, which Fail and Usage print while returning the exit status. The assertion
// stops the build if this tool's depth limit and the shared parser's drift apart.
static_assert(kMaxDepth == zebcheck::kStrictMaxDepth, "zebcfg reads JSON with the shared strict reader");

const char* const kOutOfMemory = "out of memory";

namespace {

// ------------------------------------------------------------------ reading

// Reads at most kMaxInputBytes + 1 bytes, enough to tell that input is too large.
bool ReadAll(std::FILE* f, std::string& text) {
    char buffer[65536];
    std::size_t n;
    // The subtraction cannot wrap, because the size test runs first; with exactly kMaxInputBytes
    // held, one more byte is requested.
    while (text.size() <= kMaxInputBytes &&
           (n = std::fread(buffer, 1, std::min(sizeof buffer, kMaxInputBytes + 1 - text.size()), f)) > 0)
        text.append(buffer, n);
    // fread returns 0 both at the end and on an error; only ferror tells them apart. Oversized
    // input still returns true, so callers compare the size.
    return std::ferror(f) == 0;
}

std::string TooLarge(const std::string& name) {
    return name + ": input larger than " + std::to_string(kMaxInputBytes / (1024 * 1024)) + " MiB (" +
           std::to_string(kMaxInputBytes) + " bytes), refused";
}

// The message for a failed call that set errno.
std::string SystemError(const std::string& what, int err) {
    if (err == ENOMEM) return kOutOfMemory;
    return what + ": " + std::strerror(err);
}

std::string At(const std::string& name, int line, int column, const std::string& message) {
    return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

// At least the number of JSON values and object members in `text` beyond
// the first value: a value follows each ',' and each opening bracket, a
// member's value each ':', outside texts (a member, with its key, costs
// about twice a value). Stops counting past `limit`.
std::size_t ValuesAbout(const std::string& text, std::size_t limit) {
    // Example: {"a":[1,2]} gives 4, for the brace, colon, bracket and comma. An empty [] still
    // counts 1, so the result may be too high.
    std::size_t n = 0;
    bool inText = false;
    for (std::size_t i = 0; i < text.size() && n <= limit; ++i) {
        const char c = text[i];
        if (inText) {
            // Skips the escaped character, so \" does not end the text.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inText = false;
        } else if (c == '"') {
            inText = true;
        } else if (c == ',' || c == '[' || c == '{' || c == ':') {
            ++n;
        }
    }
    return n;
}

}  // namespace

std::string InputName(const std::string& file) { return file == "-" ? "(standard input)" : file; }

bool ReadJson(const std::string& file, Json::Value& out, std::string& error, std::string* textOut,
              InputFault* fault) {
    const std::string name = InputName(file);
    std::string text;
    // Preset for the early returns below. It stays set on success too, so `fault` means something
    // only after false.
    if (fault != nullptr) *fault = InputFault{"unreadable", 0, 0};
    if (file == "-") {
        if (!ReadAll(stdin, text)) {
            error = SystemError(name, errno);
            return false;
        }
    } else {
        std::FILE* f = std::fopen(file.c_str(), "rb");
        if (f == nullptr) {
            error = SystemError("cannot open '" + name + "'", errno);
            return false;
        }
        struct stat st;
        // Only a regular file has a size worth trusting beforehand; pipes and devices rely on the
        // cap in ReadAll.
        const bool regular = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
        if (regular && static_cast<unsigned long long>(st.st_size) > kMaxInputBytes) {
            std::fclose(f);
            error = TooLarge(name);
            return false;
        }
        if (regular && st.st_size > 0) text.reserve(static_cast<std::size_t>(st.st_size) + 1);
        const bool read = ReadAll(f, text);
        // Saved because fclose may change errno.
        const int err = errno;
        std::fclose(f);
        if (!read) {
            error = SystemError("cannot read '" + name + "'", err);
            return false;
        }
    }
    // Catches standard input, pipes and a file that grew after fstat.
    if (text.size() > kMaxInputBytes) {
        error = TooLarge(name);
        return false;
    }
    if (!ParseJson(name, text, out, error, false, fault)) return false;
    // Hands over the buffer without copying, and only once parsing has succeeded.
    if (textOut != nullptr) textOut->swap(text);
    return true;
}

bool ParseJson(const std::string& name, const std::string& text, Json::Value& out, std::string& error,
               bool anyValue, InputFault* fault) {
    if (fault != nullptr) *fault = InputFault{"unreadable", 0, 0};
    if (text.size() > kMaxInputBytes) {
        error = TooLarge(name);
        return false;
    }
    // Counted before parsing, so a small text with a huge number of values is refused before its
    // tree takes memory.
    if (ValuesAbout(text, kMaxValues) > kMaxValues) {
        if (fault != nullptr) *fault = InputFault{"unreadable", 0, 0};
        error = name + ": more than " + std::to_string(kMaxValues) +
                " JSON values and members, more than any record holds; refused";
        return false;
    }
    zebcheck::StrictOptions options;
    options.anyRoot = anyValue;
    zebcheck::StrictError why;
    if (zebcheck::ParseStrictJson(text, out, why, options)) return true;
    // Running out of memory is not a syntax error, so the preset stays. A negative position
    // becomes 0 rather than a huge unsigned number.
    if (fault != nullptr && why.kind != zebcheck::StrictError::kNoMemory)
        *fault = InputFault{"syntax-error", static_cast<std::size_t>(std::max(why.line, 0)),
                            static_cast<std::size_t>(std::max(why.column, 0))};
    if (why.kind == zebcheck::StrictError::kNoMemory)
        error = kOutOfMemory;
    else if (why.line > 0)
        error = At(name, why.line, why.column, why.message);
    else
        error = name + ": " + why.message;
    return false;
}

// ------------------------------------------------------------------ writing

std::string JsonText(const Json::Value& value, bool compact) {
    Json::StreamWriterBuilder builder;
    builder["indentation"] = compact ? "" : "  ";
    builder["commentStyle"] = "None";
    // Json::writeString would give a cut text, not an exception, when the
    // stream cannot grow: a stream that rethrows.
    std::ostringstream stream;
    stream.exceptions(std::ios::badbit | std::ios::failbit);
    const std::unique_ptr<Json::StreamWriter> writer(builder.newStreamWriter());
    writer->write(value, &stream);
    const std::string text = stream.str();
    // JsonCpp ends the line of a member whose value is an object or a long
    // array with "name" : . Texts are written with their line breaks
    // escaped, so a space before a line break is never part of a value.
    std::string out;
    out.reserve(text.size() + 1);
    std::size_t spaces = 0;
    for (const char c : text) {
        if (c == ' ') {
            ++spaces;
            continue;
        }
        // Held-back spaces are written only before a character other than a line break, which
        // keeps indentation and drops trailing spaces.
        if (c != '\n') out.append(spaces, ' ');
        spaces = 0;
        out += c;
    }
    out += '\n';
    return out;
}

bool WriteOut(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    // Flushing comes first so that it runs even after a short write; buffered output may fail only
    // here.
    return std::fflush(stdout) == 0 && written;
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    std::string target = path;
    struct stat st;
    // Renaming over a symbolic link would replace the link, so its target is written instead. A
    // dangling link fails in realpath.
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = realpath(path.c_str(), nullptr);
        if (real == nullptr) {
            error = SystemError("cannot write '" + path + "'", errno);
            return false;
        }
        target = real;
        std::free(real);
    }
    // Refills `st`, which described the link until now; mode and owner below come from it.
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        error = "cannot write '" + path + "': not a regular file";
        return false;
    }
    const std::size_t slash = target.rfind('/');
    // "a.json" gives ".", "/a.json" gives "/", "conf/a.json" gives "conf". The temporary file must
    // share the target's folder, as rename cannot cross file systems.
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
    std::string temp = folder + "/." + base + ".XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        error = SystemError("cannot write '" + path + "'", errno);
        return false;
    }
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives
        // 0644.
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    bool ok = fchmod(fd, mode) == 0;
    if (ok && exists && (st.st_uid != geteuid() || st.st_gid != getegid())) {
        if (fchown(fd, st.st_uid, st.st_gid) != 0) {
            // Owner and group stay the writer's where it may not give them away.
        }
    }
    std::size_t done = 0;
    // write may take only part of the data, so the loop continues from `done`.
    while (ok && done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // Flushed before the rename, or a crash could leave the new name on incomplete contents.
    ok = ok && fsync(fd) == 0;
    int err = errno;
    // Closes after a failure too, but keeps the earlier error.
    if (close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (ok && rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        err = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        error = SystemError("cannot write '" + path + "'", err);
        return false;
    }
    // The rename itself lasts once the folder is on disk.
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Failure here is ignored, since the new file is already in place.
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

// ------------------------------------------------------------------ diagnostics

std::string Shown(const std::string& message) {
    if (message.find("://") == std::string::npos) return message;
    return zebcheck::HideSecrets(message, message.size());
}

// Returns the status so that a caller can end with `return Fail(...)`, as Emit does.
int Fail(const std::string& message) {
    std::fprintf(stderr, "zebcfg: %s\n", Shown(message).c_str());
    return kExitError;
}

int Usage(const std::string& message, const std::string& help) {
    std::fprintf(stderr, "zebcfg: %s\nTry '%s' for more information.\n", Shown(message).c_str(), help.c_str());
    return kExitError;
}

int Emit(const std::string& text) {
    if (!WriteOut(text)) return Fail("cannot write to standard output");
    return kExitOk;
}

}  // namespace zebcfg
