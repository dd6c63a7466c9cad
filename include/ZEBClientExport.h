// SPDX-License-Identifier: MIT
/*
 * The one export macro of ZEBClient. The library is built with hidden
 * visibility; only what carries ZEBCLIENT_API is part of its interface.
 */
#ifndef ZEBCLIENTEXPORT_H
#define ZEBCLIENTEXPORT_H

/* ZEBCLIENT_STATIC: a static library (set by its build for its users). */
#if defined(ZEBCLIENT_STATIC)
#define ZEBCLIENT_API
#elif defined(_WIN32)
#if defined(ZEBCLIENT_BUILDING)
#define ZEBCLIENT_API __declspec(dllexport)
#else
#define ZEBCLIENT_API __declspec(dllimport)
#endif
#else
#define ZEBCLIENT_API __attribute__((visibility("default")))
#endif

#endif /* ZEBCLIENTEXPORT_H */
