// SPDX-License-Identifier: MIT
/* The platform layer from plain C: Base64 of a few bytes. */
#include <JXBase.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(void) {
    char* text = NULL;
    unsigned length = 0;
    if (!JXBASE64Encode(&text, &length, "zeb", 3)) return 1;
    int ok = strcmp(text, "emVi") == 0;
    puts(text);
    free(text);
    return ok ? 0 : 1;
}
