// SPDX-License-Identifier: MIT
#include "formats.h"

#include <cstddef>
#include <cstring>

namespace zebcheck {

namespace {

bool Digit(char c) { return c >= '0' && c <= '9'; }
bool Hex(char c) { return Digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool Alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A decimal number without leading zeros, at most `max`, over all of [b, e).
bool Decimal(const char* b, const char* e, unsigned long max) {
    if (b == e || e - b > 5 || (*b == '0' && e - b > 1)) return false;
    unsigned long v = 0;
    for (const char* p = b; p != e; ++p) {
        if (!Digit(*p)) return false;
        v = v * 10 + static_cast<unsigned long>(*p - '0');
    }
    return v <= max;
}

bool IPv4(const char* b, const char* e) {
    for (int part = 0; part < 4; ++part) {
        const char* dot = b;
        while (dot != e && *dot != '.') ++dot;
        if (!Decimal(b, dot, 255) || dot - b > 3) return false;
        if (part < 3) {
            if (dot == e) return false;
            b = dot + 1;
        } else if (dot != e) {
            return false;
        }
    }
    return true;
}

bool IPv6(const char* b, const char* e) {
    int groups = 0;           // 16-bit groups written
    bool gap = false;         // "::" seen
    const char* p = b;
    if (e - b >= 2 && b[0] == ':' && b[1] == ':') {
        gap = true;
        p = b + 2;
        if (p == e) return true;  // "::"
    } else if (p != e && *p == ':') {
        return false;
    }
    while (p != e) {
        const char* q = p;
        while (q != e && Hex(*q)) ++q;
        if (q != e && *q == '.') {  // the last 32 bits as IPv4
            if (!IPv4(p, e)) return false;
            groups += 2;
            break;
        }
        if (q == p || q - p > 4) return false;
        ++groups;
        if (q == e) break;
        // q points at ':'
        if (q + 1 != e && q[1] == ':') {
            if (gap) return false;
            gap = true;
            p = q + 2;
            if (p == e) break;
        } else {
            p = q + 1;
            if (p == e) return false;  // a trailing single ':'
        }
    }
    return gap ? groups <= 7 : groups == 8;
}

bool Mac(const char* b, const char* e) {
    if (e - b != 17) return false;
    const char sep = b[2];
    if (sep != ':' && sep != '-') return false;
    for (int i = 0; i < 17; ++i) {
        if (i % 3 == 2 ? b[i] != sep : !Hex(b[i])) return false;
    }
    return true;
}

bool Hostname(const char* b, const char* e) {
    if (e != b && e[-1] == '.') --e;  // the root's dot
    if (b == e || e - b > 253) return false;
    const char* label = b;
    for (const char* p = b;; ++p) {
        if (p == e || *p == '.') {
            const std::ptrdiff_t n = p - label;
            if (n < 1 || n > 63 || label[0] == '-' || p[-1] == '-') return false;
            if (p == e) return true;
            label = p + 1;
            continue;
        }
        if (!Alpha(*p) && !Digit(*p) && *p != '-') return false;
    }
}

bool Uri(const char* b, const char* e) {
    const char* p = b;
    if (p == e || !Alpha(*p)) return false;
    while (p != e && (Alpha(*p) || Digit(*p) || *p == '+' || *p == '-' || *p == '.')) ++p;
    if (p == e || *p != ':') return false;
    static const char* const allowed = "-._~:/?#[]@!$&'()*+,;=";
    for (++p; p != e; ++p) {
        if (*p == '%') {
            if (e - p < 3 || !Hex(p[1]) || !Hex(p[2])) return false;
            p += 2;
        } else if (!Alpha(*p) && !Digit(*p) && std::strchr(allowed, *p) == nullptr) {
            return false;
        }
    }
    return true;
}

}  // namespace

const char* FormatWords(const std::string& format) {
    if (format == "ipv4") return "an IPv4 address";
    if (format == "ipv6") return "an IPv6 address";
    if (format == "mac") return "a MAC address";
    if (format == "hostname") return "a host name";
    if (format == "uri") return "a URI";
    if (format == "port") return "a port";
    return nullptr;
}

bool MatchesFormat(const std::string& format, std::string_view text) {
    if (text.empty()) return true;
    const char* b = text.data();
    const char* e = b + text.size();
    if (std::memchr(b, '\0', text.size()) != nullptr) return FormatWords(format) == nullptr;
    if (format == "ipv4") return IPv4(b, e);
    if (format == "ipv6") return IPv6(b, e);
    if (format == "mac") return Mac(b, e);
    if (format == "hostname") return Hostname(b, e);
    if (format == "uri") return Uri(b, e);
    if (format == "port") return Decimal(b, e, 65535);
    return true;
}

}  // namespace zebcheck
