// SPDX-License-Identifier: MIT
// Base64 with the standard alphabet and '=' padding.
#include "JXBase.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The sextet of each character, kPad for '=' and kBad for every character
// that Base64 does not use: one lookup, no branch, tells both.
constexpr unsigned char kPad = 0x40;
constexpr unsigned char kBad = 0x80;

struct SextetTable {
    unsigned char value[256];
    constexpr SextetTable() : value() {
        for (int i = 0; i < 256; ++i) value[i] = kBad;
        for (int i = 0; i < 64; ++i) value[static_cast<unsigned char>(kAlphabet[i])] = static_cast<unsigned char>(i);
        value[static_cast<unsigned char>('=')] = kPad;
    }
};
constexpr SextetTable kSextets;

inline unsigned Sextet(char c) { return kSextets.value[static_cast<unsigned char>(c)]; }

// Decodes the `quads` groups of four characters at `text` (the last holding
// `pad` '=' at its end) into `out`, at most `room` bytes, in one pass; every
// character is checked on the way, also those past `room`. False when one is
// not Base64 (or is '=' before the padding); `out` then holds garbage.
bool DecodeQuads(const char* text, size_t quads, size_t pad, unsigned char* out, size_t room) {
    unsigned bad = 0;
    size_t o = 0;
    const size_t body = quads - 1;  // the last group may be padded
    const size_t whole = body < room / 3 ? body : room / 3;
    size_t q = 0;
    for (; q < whole; ++q, text += 4) {
        const unsigned a = Sextet(text[0]), b = Sextet(text[1]), c = Sextet(text[2]), d = Sextet(text[3]);
        bad |= a | b | c | d;
        const u32 v = (a << 18) | (b << 12) | (c << 6) | d;
        out[o] = static_cast<unsigned char>(v >> 16);
        out[o + 1] = static_cast<unsigned char>(v >> 8);
        out[o + 2] = static_cast<unsigned char>(v);
        o += 3;
    }
    // Past the room only the checking goes on; the last group gives 3 - pad bytes.
    for (; q < quads; ++q, text += 4) {
        const bool last = q == body;
        const unsigned a = Sextet(text[0]), b = Sextet(text[1]);
        const unsigned c = last && pad == 2 ? 0 : Sextet(text[2]);
        const unsigned d = last && pad >= 1 ? 0 : Sextet(text[3]);
        bad |= a | b | c | d;
        const u32 v = (a << 18) | (b << 12) | (c << 6) | d;
        const size_t bytes = last ? 3 - pad : 3;
        for (size_t k = 0; k < bytes && o < room; ++k) out[o++] = static_cast<unsigned char>(v >> (16 - 8 * k));
    }
    return (bad & (kPad | kBad)) == 0;
}

// Whether `quads` groups at `text` are Base64, as DecodeQuads checks them.
bool ValidQuads(const char* text, size_t quads, size_t pad) {
    const size_t length = quads * 4 - pad;
    unsigned bad = 0;
    for (size_t i = 0; i < length; ++i) bad |= Sextet(text[i]);
    return (bad & (kPad | kBad)) == 0;
}

// Output up to this size is decoded onto the stack and copied out only when
// the whole text proved valid; larger output is checked first.
constexpr size_t kStaged = 4096;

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
    if (length % 4 != 0) return -1;
    if (length == 0) return 0;
    const size_t pad = text[length - 1] != '=' ? 0 : text[length - 2] == '=' ? 2 : 1;
    const size_t decoded = length / 4 * 3 - pad;
    const size_t room = dst == nullptr ? 0 : (size < decoded ? size : decoded);
    unsigned char* out = static_cast<unsigned char*>(dst);
    if (room <= kStaged) {
        unsigned char staged[kStaged];
        if (!DecodeQuads(text, length / 4, pad, staged, room)) return -1;
        if (room > 0) std::memcpy(out, staged, room);
    } else {
        // An invalid text writes nothing: it is checked before `dst` is touched.
        if (!ValidQuads(text, length / 4, pad)) return -1;
        DecodeQuads(text, length / 4, pad, out, room);
    }
    return static_cast<int>(room);
}

}  // extern "C"
