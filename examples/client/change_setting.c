// SPDX-License-Identifier: MIT
/* Reads a recorder's system settings through its configuration service,
 * changes the host name and writes it back guarded by the ETag, printing
 * what the device stored differently.
 *
 *   change_setting URL TOKEN_FILE HOSTNAME
 */
#include <zebconfig/ZEBClient.h>
#include <zebconfig/ZEBSysCfg.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv) {
    if (argc != 4) {
        fprintf(stderr, "usage: %s URL TOKEN_FILE HOSTNAME\n", argv[0]);
        return 2;
    }
    ZEBClientOptions options;
    ZEBClientOptions_Init(&options);
    options.url = argv[1];
    options.token_file = argv[2];
    ZEBClient* client = NULL;
    ZEBClientError error;
    if (ZEBClient_New(&options, &client, &error) != ZEBCLIENT_OK) {
        fprintf(stderr, "%s\n", error.message);
        return 2;
    }

    int status = 2;
    ZEBClientTable* table = NULL;
    ZEBClientResult* result = NULL;
    ZEBCFG_SYS sys;
    memset(&sys, 0, sizeof sys);
    if (ZEBClient_Get(client, "ZEBCFG_SYS", &table, &error) != ZEBCLIENT_OK ||
        ZEBClientTable_Record(table, 0, &sys, sizeof sys, &error) != ZEBCLIENT_OK) {
        fprintf(stderr, "%s\n", error.message);
        goto done;
    }
    printf("host name was %s\n", sys.hostname != NULL ? sys.hostname : "");
    free(sys.hostname);
    sys.hostname = malloc(strlen(argv[3]) + 1);
    if (sys.hostname == NULL) goto done;
    strcpy(sys.hostname, argv[3]);

    /* If another client committed since the read, the write is refused and
     * nothing changes: read again and repeat. */
    switch (ZEBClient_PutRecords(client, "ZEBCFG_SYS", &sys, 1, sizeof sys, ZEBClientTable_ETag(table), &result,
                                 &error)) {
        case ZEBCLIENT_OK: {
            unsigned n = ZEBClientResult_FindingCount(result);
            for (unsigned i = 0; i < n; ++i) {
                const ZEBClientFinding* f = ZEBClientResult_Finding(result, i);
                printf("note: %s: %s\n", f->path, f->message);
            }
            printf("stored, ETag %s\n", ZEBClientTable_ETag(ZEBClientResult_Table(result)));
            status = 0;
            break;
        }
        case ZEBCLIENT_CONFLICT:
            fprintf(stderr, "changed meanwhile by another client; nothing was written\n");
            status = 1;
            break;
        default:
            fprintf(stderr, "%s\n", error.message);
    }

done:
    ZEBCFG_SYS_Clear(&sys);
    ZEBClientResult_Free(result);
    ZEBClientTable_Free(table);
    ZEBClient_Free(client);
    return status;
}
