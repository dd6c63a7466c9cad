/*
 * The one export macro of ZEBConfig. The library is built with hidden
 * visibility; only what carries ZEB_API is part of its interface.
 */
#ifndef ZEBEXPORT_H
#define ZEBEXPORT_H

#if defined(_WIN32)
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
