// SPDX-License-Identifier: MIT
/* Prints a recorder's configuration commits as they happen, for COUNT
 * events (0: until killed). The client reconnects by itself and says
 * "resync" when it cannot prove that no event was missed: read the tables
 * again then.
 *
 *   follow_events URL TOKEN_FILE [COUNT]
 */
#include <zebconfig/ZEBClient.h>

#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>

/* The events still to print, counted down on the subscription's thread and
 * read on the main one. */
static void OnEvent(void* user, const ZEBClientEvent* event) {
    atomic_long* left = user;
    if (strcmp(event->kind, "commit") == 0 || strcmp(event->kind, "resync") == 0) {
        printf("%s %llu %s\n", event->kind, event->id, event->data);
        fflush(stdout);
        if (atomic_load(left) > 0) atomic_fetch_sub(left, 1);
    }
}

int main(int argc, char** argv) {
    if (argc < 3) {
        fprintf(stderr, "usage: %s URL TOKEN_FILE [COUNT]\n", argv[0]);
        return 2;
    }
    ZEBClientOptions options;
    ZEBClientOptions_Init(&options);
    options.url = argv[1];
    options.token_file = argv[2];
    long count = argc > 3 ? atol(argv[3]) : 0;
    atomic_long left;
    atomic_init(&left, count > 0 ? count : -1);
    ZEBClient* client = NULL;
    ZEBClientEvents* events = NULL;
    ZEBClientError error;
    if (ZEBClient_New(&options, &client, &error) != ZEBCLIENT_OK ||
        ZEBClient_Subscribe(client, OnEvent, &left, &events, &error) != ZEBCLIENT_OK) {
        fprintf(stderr, "%s\n", error.message);
        ZEBClient_Free(client);
        return 2;
    }
    /* The callback runs on the subscription's own thread. */
    while (atomic_load(&left) != 0) {
        struct timespec t = {0, 50 * 1000 * 1000};
        nanosleep(&t, NULL);
    }
    ZEBClientEvents_Free(events);
    ZEBClient_Free(client);
    return 0;
}
