// Base64 with the standard alphabet and '=' padding.
#include "JXBase.h"

#include <cstdlib>
#include <cstring>

namespace {

// Converts bytes to padded Base64 text and back. The encoder allocates the text it hands to its
// caller, while the decoder fills a buffer the caller supplies and returns the number of bytes
// written. Both work through a 24-bit value that holds three bytes or four 6-bit indexes into this
// table. Decoding runs the whole text through DecodedSize first, so its loop meets only alphabet
// characters and trailing padding.
const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Value of a Base64 character, or -1.
int Sextet(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Number of bytes `text` of `length` characters decodes to, or -1 when it is
// not padded Base64.
long DecodedSize(const char* text, size_t length) {
    if (length % 4 != 0) return -1;
    size_t pad = 0;
    if (length > 0 && text[length - 1] == '=') pad = (length > 1 && text[length - 2] == '=') ? 2 : 1;
    // '=' has no sextet, so padding anywhere but in the last one or two places fails here, as do
    // spaces and line breaks.
    for (size_t i = 0; i < length - pad; ++i)
        if (Sextet(static_cast<unsigned char>(text[i])) < 0) return -1;
    return static_cast<long>(length / 4 * 3 - pad);
}

}  // namespace

extern "C" {

int JXBASE64Encode(char** out, unsigned* length, const void* data, unsigned size) {
    if (out == nullptr) return 0;
    *out = nullptr;
    if (length != nullptr) *length = 0;
    if (data == nullptr || size == 0) return 0;
    // A started group of three bytes takes four characters: 1 byte gives (1 + 2) / 3 * 4 = 4. The
    // 64-bit sum can't wrap.
    const unsigned long long chars = (static_cast<unsigned long long>(size) + 2) / 3 * 4;
    if (chars > 0xFFFFFFFFull) return 0;
    char* text = static_cast<char*>(std::malloc(static_cast<size_t>(chars) + 1));
    if (text == nullptr) return 0;
    const unsigned char* in = static_cast<const unsigned char*>(data);
    size_t o = 0;
    unsigned i = 0;
    for (; i + 2 < size; i += 3) {
        const u32 v = (u32(in[i]) << 16) | (u32(in[i + 1]) << 8) | in[i + 2];
        text[o++] = kAlphabet[(v >> 18) & 63];
        text[o++] = kAlphabet[(v >> 12) & 63];
        text[o++] = kAlphabet[(v >> 6) & 63];
        text[o++] = kAlphabet[v & 63];
    }
    // One or two bytes are left, and the missing bits are zero. Byte 77 alone gives indexes 19 and
    // 16, hence "TQ==".
    if (i < size) {
        u32 v = u32(in[i]) << 16;
        if (i + 1 < size) v |= u32(in[i + 1]) << 8;
        text[o++] = kAlphabet[(v >> 18) & 63];
        text[o++] = kAlphabet[(v >> 12) & 63];
        text[o++] = (i + 1 < size) ? kAlphabet[(v >> 6) & 63] : '=';
        text[o++] = '=';
    }
    text[o] = '\0';
    *out = text;
    if (length != nullptr) *length = static_cast<unsigned>(o);
    return 1;
}

int JXBASE64DecodeExt2(void* dst, unsigned size, const char* text, unsigned flags) {
    (void)flags;
    if (text == nullptr) return -1;
    const size_t length = std::strlen(text);
    if (DecodedSize(text, length) < 0) return -1;
    // With no buffer, valid text yields 0, not the size it would need.
    if (dst == nullptr) size = 0;
    unsigned char* out = static_cast<unsigned char*>(dst);
    unsigned written = 0;
    for (size_t i = 0; i < length && written < size; i += 4) {
        u32 v = 0;
        int bytes = 3;
        for (int k = 0; k < 4; ++k) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            if (c == '=') {
                // '=' at k 2 leaves one byte, at k 3 alone two. After k 2 the count is already 1,
                // so a second '=' keeps it.
                bytes = k == 2 ? 1 : (bytes == 3 ? 2 : bytes);
                v <<= 6;
                continue;
            }
            v = (v << 6) | static_cast<u32>(Sextet(c));
        }
        const unsigned char triple[3] = {static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 8),
                                         static_cast<unsigned char>(v)};
        for (int k = 0; k < bytes && written < size; ++k) out[written++] = triple[k];
    }
    return static_cast<int>(written);
}

}  // extern "C"
