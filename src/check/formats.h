// SPDX-License-Identifier: MIT
// The formats of texts that the catalogue names (x-zeb-format): what a
// text of each must look like, for the "format" finding.
#ifndef ZEB_CHECK_FORMATS_H
#define ZEB_CHECK_FORMATS_H

#include <string>
#include <string_view>

namespace zebcheck {

// The format in words, as a finding says it ("an IPv4 address"); null for a
// format this check does not know.
const char* FormatWords(const std::string& format);

// Whether `text` is of `format`:
//   ipv4      four decimal numbers 0..255 without leading zeros, by dots
//   ipv6      an IPv6 address as RFC 4291 writes it (with "::", and a last
//             32 bits as IPv4); no zone
//   mac       six two-digit hexadecimal bytes, all by ':' or all by '-'
//   hostname  RFC 1123 labels of 1..63 letters, digits and '-', not at a
//             label's ends, by dots (one last dot allowed), 253 bytes at most
//   uri       an absolute URI of RFC 3986: a scheme, ':', then only URI
//             characters and whole %HH escapes
//   port      a decimal number 0..65535 without leading zeros
// "" is of every format (the text is not set), and every text is of a
// format this check does not know.
bool MatchesFormat(const std::string& format, std::string_view text);

}  // namespace zebcheck

#endif  // ZEB_CHECK_FORMATS_H
