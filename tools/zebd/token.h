// SPDX-License-Identifier: MIT
// The bearer token of the service: made once, kept in a file only its owner
// can read, never printed.
#ifndef ZEBD_TOKEN_H
#define ZEBD_TOKEN_H

#include <string>

namespace zebd {

// Reads the token from `path`; when the file does not exist, makes a new
// one (256 random bits from /dev/urandom, as 64 hex digits) and creates the
// file with mode 0600 (O_CREAT|O_EXCL, so a file that appears meanwhile is
// never overwritten). A file that others may read or write, that is not a
// regular file, or that holds no token is refused. `created` tells which
// happened. False with `error` set on failure.
bool LoadOrCreateToken(const std::string& path, std::string& token, bool& created, std::string& error);

// True when `a` equals `b`; the time taken depends on the lengths only.
bool TokenEquals(const std::string& a, const std::string& b);

}  // namespace zebd

#endif  // ZEBD_TOKEN_H
