// SPDX-License-Identifier: MIT
// Heap text helpers and the URL parser.
#include "JXBase.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

// Copies and compares heap texts and splits a URL into scheme, host and port. Clone copies at most
// n characters, or all when n is 0, and a null source sets the target to null; if memory runs out,
// it returns 0 and the old text stays. Assigning a text to CJXUrl parses it: the old parts are
// dropped first and new ones stored only after the whole authority has been checked, so a rejected
// text leaves null parts and port 0.
int CJXString::Clone(char** dst, const char* src, unsigned n) {
    if (dst == nullptr) return 0;
    char* fresh = nullptr;
    if (src != nullptr) {
        size_t length = std::strlen(src);
        if (n != 0 && length > n) length = n;
        fresh = static_cast<char*>(std::malloc(length + 1));
        if (fresh == nullptr) return 0;
        std::memcpy(fresh, src, length);  // before the free below: src may be *dst
        fresh[length] = '\0';
    }
    std::free(*dst);
    *dst = fresh;
    return 1;
}

int CJXString::IsEqual(const char* a, const char* b) {
    if (a == b) return 1;
    // Null and "" count as the same text; strcmp is reached only with two non-empty ones.
    if (IsEmpty(a) || IsEmpty(b)) return IsEmpty(a) && IsEmpty(b);
    return std::strcmp(a, b) == 0;
}

int CJXString::IsEmpty(const char* s) { return s == nullptr || s[0] == '\0'; }

namespace {

char* Dup(const char* begin, size_t length) {
    char* text = static_cast<char*>(std::malloc(length + 1));
    if (text == nullptr) return nullptr;
    std::memcpy(text, begin, length);
    text[length] = '\0';
    return text;
}

u16 DefaultPort(const char* scheme) {
    static const struct {
        const char* scheme;
        u16 port;
    } known[] = {{"http", 80}, {"https", 443}, {"rtsp", 554}, {"rtmp", 1935}, {"ftp", 21}, {"onvif", 80}};
    for (const auto& k : known)
        if (strcasecmp(k.scheme, scheme) == 0) return k.port;
    // An unlisted scheme has no default, so a URL without a port then reports 0.
    return 0;
}

bool SchemeChar(char c, bool first) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return true;
    return !first && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.');
}

}  // namespace

CJXUrl::CJXUrl() : m_scheme(nullptr), m_host(nullptr), m_port(0) {}
CJXUrl::~CJXUrl() { Reset(); }

void CJXUrl::Reset() {
    std::free(m_scheme);
    std::free(m_host);
    m_scheme = nullptr;
    m_host = nullptr;
    m_port = 0;
}

CJXUrl& CJXUrl::operator=(const char* text) {
    Reset();
    if (text == nullptr) return *this;

    // scheme "://"
    const char* p = text;
    while (*p != '\0' && SchemeChar(*p, p == text)) ++p;
    if (p == text || std::strncmp(p, "://", 3) != 0) return *this;
    const char* const schemeEnd = p;
    p += 3;

    // authority: up to the first '/', '?' or '#'
    const char* authority = p;
    const char* authorityEnd = authority + std::strcspn(authority, "/?#");
    for (const char* q = authorityEnd; q > authority; --q)
        if (q[-1] == '@') {
            authority = q;  // drop the user information
            break;
        }

    const char* hostBegin = authority;
    const char* hostEnd;
    const char* rest;
    // The brackets keep the address's own colons apart from the port's: [::1]:554 gives host ::1
    // and port 554.
    if (*hostBegin == '[') {  // IPv6 literal
        const char* close = static_cast<const char*>(std::memchr(hostBegin, ']', authorityEnd - hostBegin));
        if (close == nullptr) return *this;
        ++hostBegin;
        hostEnd = close;
        rest = close + 1;
    } else {
        hostEnd = static_cast<const char*>(std::memchr(hostBegin, ':', authorityEnd - hostBegin));
        if (hostEnd == nullptr) hostEnd = authorityEnd;
        rest = hostEnd;
    }
    if (hostEnd == hostBegin) return *this;

    // -1 means that no port was given, so an explicit 0 stays 0 and isn't replaced by the scheme's
    // default.
    long port = -1;
    if (rest < authorityEnd) {
        if (*rest != ':') return *this;
        ++rest;
        if (rest == authorityEnd) return *this;
        port = 0;
        for (; rest < authorityEnd; ++rest) {
            if (*rest < '0' || *rest > '9') return *this;
            port = port * 10 + (*rest - '0');
            // Testing after each digit keeps the sum small however long the digits run: 65536 is
            // refused at its fifth digit.
            if (port > 65535) return *this;
        }
    }

    m_scheme = Dup(text, schemeEnd - text);
    m_host = Dup(hostBegin, hostEnd - hostBegin);
    // Scheme and host are kept together or not at all, so one failed allocation empties both.
    if (m_scheme == nullptr || m_host == nullptr) {
        Reset();
        return *this;
    }
    m_port = port >= 0 ? static_cast<u16>(port) : DefaultPort(m_scheme);
    return *this;
}

const char* CJXUrl::GetScheme() const { return m_scheme; }
const char* CJXUrl::GetHost() const { return m_host; }
u16 CJXUrl::GetPort() const { return m_port; }
