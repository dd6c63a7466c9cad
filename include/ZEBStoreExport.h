// SPDX-License-Identifier: MIT
/*
 * The one export macro of ZEBStore. The library is built with hidden
 * visibility; only what carries ZEBSTORE_API is part of its interface.
 */
#ifndef ZEBSTOREEXPORT_H
#define ZEBSTOREEXPORT_H

/* ZEBSTORE_STATIC: a static library (set by its build for its users). */
#if defined(ZEBSTORE_STATIC)
#define ZEBSTORE_API
#elif defined(_WIN32)
#if defined(ZEBSTORE_BUILDING)
#define ZEBSTORE_API __declspec(dllexport)
#else
#define ZEBSTORE_API __declspec(dllimport)
#endif
#else
#define ZEBSTORE_API __attribute__((visibility("default")))
#endif

#endif /* ZEBSTOREEXPORT_H */
