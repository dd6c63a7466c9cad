// SPDX-License-Identifier: MIT
#include "message.h"

#include <strings.h>

namespace zebd {
namespace http {

namespace {
// Looks up, replaces and removes header fields, reads parameters and undoes percent-encoding. The
// Headers methods share one comparison that ignores case, and the getters of Request and
// set_header of Response build on them. Nothing here locks, so a message belongs to one thread at
// a time.
bool Same(const std::string& a, const std::string& b) {
    return a.size() == b.size() && ::strncasecmp(a.data(), b.data(), a.size()) == 0;
}
}  // namespace

std::size_t Headers::count(const std::string& name) const {
    std::size_t n = 0;
    for (const Field& f : m_fields) n += Same(f.first, name) ? 1 : 0;
    return n;
}

Headers::const_iterator Headers::find(const std::string& name) const {
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
        if (Same(it->first, name)) return it;
    return m_fields.end();
}

void Headers::erase(const std::string& name) {
    std::size_t keep = 0;
    for (std::size_t i = 0; i < m_fields.size(); ++i)
        if (!Same(m_fields[i].first, name)) {
            // Fields that stay slide down over the removed ones in order; the test avoids moving a
            // string onto itself.
            if (keep != i) m_fields[keep] = std::move(m_fields[i]);
            ++keep;
        }
    m_fields.resize(keep);
}

std::string Request::get_header_value(const std::string& name) const {
    const auto it = headers.find(name);
    return it == headers.end() ? std::string() : it->second;
}

std::string Request::get_param_value(const std::string& name) const {
    // An absent parameter and an empty one both read as an empty string; has_param tells them
    // apart.
    const auto it = params.find(name);
    return it == params.end() ? std::string() : it->second;
}

void Response::set_header(const std::string& name, const std::string& value) {
    // Removes each field of that name first, so the new value replaces them and goes to the end of
    // the list.
    headers.erase(name);
    headers.emplace(name, value);
}

namespace {
int Hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

std::string Decode(const std::string& text, bool query) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // "%41" becomes 4 * 16 + 1 = 65, an "A". A broken or cut-off escape such as "%4" is copied
        // as it stands, and decoded text is not decoded again: "%2541" gives "%41".
        if (c == '%' && i + 2 < text.size() && Hex(text[i + 1]) >= 0 && Hex(text[i + 2]) >= 0) {
            out += static_cast<char>(Hex(text[i + 1]) * 16 + Hex(text[i + 2]));
            i += 2;
        } else if (c == '+' && query) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace http
}  // namespace zebd
