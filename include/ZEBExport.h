// SPDX-License-Identifier: MIT
/*
 * The one export macro of ZEBConfig. The library is built with hidden
 * visibility; only what carries ZEB_API is part of its interface.
 */
#ifndef ZEBEXPORT_H
#define ZEBEXPORT_H

/* ZEB_STATIC: ZEBConfig is a static library (set by its build for its users,
 * in its CMake package and its pkg-config file); ZEB_BUILDING: this is the
 * build of ZEBConfig itself. A static library exports nothing: its symbols
 * stay hidden inside whatever program or library it is linked into. */
#if defined(ZEB_STATIC)
#define ZEB_API
#elif defined(_WIN32)
#if defined(ZEB_BUILDING)
#define ZEB_API __declspec(dllexport)
#else
#define ZEB_API __declspec(dllimport)
#endif
#else
#define ZEB_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
#define ZEB_BEGIN_DECL extern "C" {
#define ZEB_END_DECL }
#else
#define ZEB_BEGIN_DECL
#define ZEB_END_DECL
#endif

#ifndef __cplusplus
#include <stdbool.h>
#endif

#endif /* ZEBEXPORT_H */
