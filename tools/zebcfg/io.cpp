#include "io.h"

#include <fcntl.h>
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>

namespace zebcfg {

const char* const kOutOfMemory = "out of memory";

namespace {

// ------------------------------------------------------------------ reading

// Reads at most kMaxInputBytes + 1 bytes, enough to tell that input is too large.
bool ReadAll(std::FILE* f, std::string& text) {
    char buffer[65536];
    std::size_t n;
    while (text.size() <= kMaxInputBytes &&
           (n = std::fread(buffer, 1, std::min(sizeof buffer, kMaxInputBytes + 1 - text.size()), f)) > 0)
        text.append(buffer, n);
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

// ------------------------------------------------------------------ strictness

// Line and column (from 1, the column in characters) of `offset`, counting line
// breaks as JsonCpp does ("\r\n", "\r" and "\n" are one each).
void Location(const std::string& text, std::size_t offset, int& line, int& column) {
    line = 1;
    std::size_t lineStart = 0;
    for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
        if (text[i] == '\r' && i + 1 < offset && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    }
    // Columns count characters (UTF-8 code points) from 1, as the findings
    // of check do; a continuation byte is not a character of its own.
    column = 1;
    for (std::size_t i = lineStart; i < offset && i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++column;
}

// JsonCpp's place of an error (its column counts bytes) in characters.
void InCharacters(const std::string& text, int& line, int& column) {
    std::size_t lineStart = 0;
    int at = 1;
    for (std::size_t i = 0; i < text.size() && at < line; ++i) {
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        if (text[i] == '\r' || text[i] == '\n') {
            ++at;
            lineStart = i + 1;
        }
    }
    if (at != line || column < 1) return;
    int l = 0;
    Location(text, lineStart + static_cast<std::size_t>(column - 1), l, column);
}

// The length of the well-formed UTF-8 sequence at `p` (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF); 0 when there is none.
std::size_t Utf8Length(const unsigned char* p, const unsigned char* end) {
    const unsigned c = p[0];
    if (c < 0x80) return 1;
    std::size_t n;
    unsigned lo = 0x80;
    unsigned hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 0;
    }
    if (static_cast<std::size_t>(end - p) < n || p[1] < lo || p[1] > hi) return 0;
    for (std::size_t i = 2; i < n; ++i)
        if ((p[i] & 0xC0) != 0x80) return 0;
    return n;
}

// The value of the four hex digits at text[i], or -1.
long Hex4(const std::string& text, std::size_t i) {
    if (i + 4 > text.size()) return -1;
    long v = 0;
    for (std::size_t k = i; k < i + 4; ++k) {
        const char c = text[k];
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                      : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (d < 0) return -1;
        v = v * 16 + d;
    }
    return v;
}

// The length of the number token at text[i] ('-' or a digit), and whether
// it is a JSON number: -?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?.
std::size_t NumberToken(const std::string& text, std::size_t i, bool& valid) {
    std::size_t end = i;
    while (end < text.size() && std::strchr("0123456789+-.eE", text[end]) != nullptr && text[end] != '\0') ++end;
    std::size_t k = i;
    const auto digits = [&]() {
        const std::size_t from = k;
        while (k < end && text[k] >= '0' && text[k] <= '9') ++k;
        return k - from;
    };
    if (k < end && text[k] == '-') ++k;
    const std::size_t intStart = k;
    const std::size_t intDigits = digits();
    valid = intDigits > 0 && (text[intStart] != '0' || intDigits == 1);
    if (valid && k < end && text[k] == '.') {
        ++k;
        valid = digits() > 0;
    }
    if (valid && k < end && (text[k] == 'e' || text[k] == 'E')) {
        ++k;
        if (k < end && (text[k] == '+' || text[k] == '-')) ++k;
        valid = digits() > 0;
    }
    valid = valid && k == end;
    return end - i;
}

struct Fault {
    std::size_t offset = std::string::npos;  // npos: none
    const char* message = "";
};

// What JsonCpp lets through although JSON forbids it: comments (which some
// of its versions skip inside objects and arrays even in strict mode),
// bytes that are not UTF-8, raw control characters in texts and escapes
// of half a surrogate pair. The first such place in the text, if any.
Fault Scan(const std::string& text) {
    const unsigned char* const begin = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* const end = begin + text.size();
    bool inText = false;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = begin[i];
        if (c >= 0x80) {
            const std::size_t n = Utf8Length(begin + i, end);
            if (n == 0) return {i, "invalid UTF-8"};
            i += n;
        } else if (!inText) {
            if (c == '/' && i + 1 < text.size() && (text[i + 1] == '/' || text[i + 1] == '*'))
                return {i, "comments are not allowed in JSON"};
            if (c == '-' || (c >= '0' && c <= '9')) {
                bool valid = false;
                const std::size_t n = NumberToken(text, i, valid);
                if (!valid) return {i, "not a JSON number"};
                i += n;
                continue;
            }
            inText = c == '"';
            ++i;
        } else if (c == '"') {
            inText = false;
            ++i;
        } else if (c < 0x20) {
            return {i, "control character in a text: write it as an escape (\\n, \\t, \\u0001)"};
        } else if (c != '\\') {
            ++i;
        } else if (i + 1 < text.size() && text[i + 1] == 'u') {
            const long u = Hex4(text, i + 2);
            if (u >= 0xDC00 && u <= 0xDFFF) return {i, "\\u escape of half a surrogate pair"};
            if (u >= 0xD800 && u <= 0xDBFF) {
                const long low = i + 7 < text.size() && text[i + 6] == '\\' && text[i + 7] == 'u' ? Hex4(text, i + 8) : -1;
                if (low < 0xDC00 || low > 0xDFFF) return {i, "\\u escape of half a surrogate pair"};
                i += 12;
            } else {
                i += 6;  // a malformed escape is JsonCpp's to report
            }
        } else {
            i += 2;
        }
    }
    return {};
}

// JsonCpp reports "* Line 3, Column 14\n  Missing ',' or '}'...\n"; the
// first error's place and message.
bool FirstSyntaxError(const std::string& errors, int& line, int& column, std::string& message) {
    if (std::sscanf(errors.c_str(), "* Line %d, Column %d", &line, &column) != 2) return false;
    const std::size_t first = errors.find('\n');
    const std::size_t start = first == std::string::npos ? first : errors.find_first_not_of(' ', first + 1);
    const std::size_t end = start == std::string::npos ? start : errors.find('\n', start);
    message = start == std::string::npos ? "syntax error" : errors.substr(start, end - start);
    return true;
}

// JsonCpp converts numbers with a string stream, which fails, and says the
// number is not one, when it cannot allocate. Every number token has been
// checked by then: one that is well-formed and within range failed for
// want of memory.
bool NumberFailedForMemory(const std::string& message) {
    const std::string tail = "' is not a number.";
    if (message.size() < tail.size() + 2 || message[0] != '\'' ||
        message.compare(message.size() - tail.size(), tail.size(), tail) != 0)
        return false;
    const std::string token = message.substr(1, message.size() - tail.size() - 1);
    bool valid = false;
    if (token.empty() || NumberToken(token, 0, valid) != token.size() || !valid) return false;
    errno = 0;
    const double value = std::strtod(token.c_str(), nullptr);
    return errno != ERANGE && std::isfinite(value);
}

std::string At(const std::string& name, int line, int column, const std::string& message) {
    return name + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message;
}

}  // namespace

std::string InputName(const std::string& file) { return file == "-" ? "(standard input)" : file; }

bool ReadJson(const std::string& file, Json::Value& out, std::string& error, std::string* textOut) {
    const std::string name = InputName(file);
    std::string text;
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
        if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<unsigned long long>(st.st_size) > kMaxInputBytes) {
            std::fclose(f);
            error = TooLarge(name);
            return false;
        }
        const bool read = ReadAll(f, text);
        const int err = errno;
        std::fclose(f);
        if (!read) {
            error = SystemError("cannot read '" + name + "'", err);
            return false;
        }
    }
    if (text.size() > kMaxInputBytes) {
        error = TooLarge(name);
        return false;
    }
    if (!ParseJson(name, text, out, error)) return false;
    if (textOut != nullptr) textOut->swap(text);
    return true;
}

bool ParseJson(const std::string& name, const std::string& text, Json::Value& out, std::string& error,
               bool anyValue) {
    if (text.size() > kMaxInputBytes) {
        error = TooLarge(name);
        return false;
    }
    const Fault fault = Scan(text);
    int faultLine = 0;
    int faultColumn = 0;
    if (fault.offset != std::string::npos) Location(text, fault.offset, faultLine, faultColumn);

    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    builder["stackLimit"] = kMaxDepth;
    builder["skipBom"] = true;
    if (anyValue) builder["strictRoot"] = false;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    bool parsed = false;
    try {
        parsed = reader->parse(text.data(), text.data() + text.size(), &out, &errors);
    } catch (const Json::Exception& e) {
        // The reader throws for too deep a nesting; JsonCpp's values throw
        // Json::RuntimeError, not std::bad_alloc, when a text cannot be copied.
        if (std::strstr(e.what(), "stackLimit") == nullptr) {
            error = kOutOfMemory;
        } else if (fault.offset != std::string::npos) {
            error = At(name, faultLine, faultColumn, fault.message);
        } else {
            error = name + ": JSON nested deeper than " + std::to_string(kMaxDepth) + " levels";
        }
        return false;
    }
    if (!parsed) {
        int line = 0;
        int column = 0;
        std::string message;
        const bool placed = FirstSyntaxError(errors, line, column, message);
        if (placed) InCharacters(text, line, column);
        if (!placed) {
            error = fault.offset != std::string::npos ? At(name, faultLine, faultColumn, fault.message)
                                                      : name + ": " + errors;
        } else if (fault.offset != std::string::npos &&
                   (faultLine < line || (faultLine == line && faultColumn <= column))) {
            error = At(name, faultLine, faultColumn, fault.message);
        } else if (NumberFailedForMemory(message)) {
            error = kOutOfMemory;
        } else if (message.size() > 18 && message.compare(message.size() - 18, 18, "' is not a number.") == 0) {
            error = At(name, line, column, "number out of range");
        } else {
            error = At(name, line, column, message);
        }
        return false;
    }
    if (fault.offset != std::string::npos) {
        out = Json::Value();
        error = At(name, faultLine, faultColumn, fault.message);
        return false;
    }
    return true;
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
        if (c != '\n') out.append(spaces, ' ');
        spaces = 0;
        out += c;
    }
    out += '\n';
    return out;
}

bool WriteOut(const std::string& text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    return std::fflush(stdout) == 0 && written;
}

bool WriteFileAtomically(const std::string& path, const std::string& text, std::string& error) {
    std::string target = path;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = realpath(path.c_str(), nullptr);
        if (real == nullptr) {
            error = SystemError("cannot write '" + path + "'", errno);
            return false;
        }
        target = real;
        std::free(real);
    }
    const bool exists = stat(target.c_str(), &st) == 0;
    if (exists && !S_ISREG(st.st_mode)) {
        error = "cannot write '" + path + "': not a regular file";
        return false;
    }
    const std::size_t slash = target.rfind('/');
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
    while (ok && done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ok = ok && fsync(fd) == 0;
    int err = errno;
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
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

}  // namespace zebcfg
