// SPDX-License-Identifier: MIT
/* The records from plain C: allocate, copy, compare and free through the
 * umbrella header. Exits non-zero on the first failed check. */
#include <ZEBConfig.h>

#include <stdio.h>

static int failures = 0;

#define CHECK(cond)                                                   \
    do {                                                              \
        if (!(cond)) {                                                \
            fprintf(stderr, "%s:%d: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                               \
        }                                                             \
    } while (0)

int main(void) {
    ZEBWORK_DAY* a = NULL;
    ZEBWORK_DAY* b = NULL;
    CHECK(ZEBWORK_DAY_Alloc(&a));
    CHECK(ZEBWORK_DAY_Alloc(&b));
    CHECK(a->Workday == 0);
    a->Workday = 0x1F;
    CHECK(!ZEBWORK_DAY_Equals(a, b));
    CHECK(ZEBWORK_DAY_Copy(b, a));
    CHECK(ZEBWORK_DAY_Equals(a, b));
    CHECK(ZEBWORK_DAY_Free(&a));
    CHECK(a == NULL);
    CHECK(ZEBWORK_DAY_Free(&a));
    CHECK(!ZEBWORK_DAY_Free(NULL));
    CHECK(ZEBWORK_DAY_Free(&b));

    {
        JXMASK m = {0, NULL};
        JXMASK n = {0, NULL};
        CHECK(JXMASK_Init(&m, 33));
        CHECK(m.num == 2);
        m.mask[1] = 7;
        CHECK(JXMASK_Copy(&n, &m));
        CHECK(JXMASK_Equals(&n, &m));
        JXMASK_Clear(&m);
        CHECK(n.mask[1] == 7);
        JXMASK_Clear(&n);
    }
    {
        ZEBCFG_STREAM* s = NULL;
        ZEBCFG_STREAM t = {0};
        CHECK(ZEBCFG_STREAM_Alloc(&s));
        CHECK(s->video.width == 0);
        s->video.width = 1920;
        s->audio.freq = 8000;
        CHECK(ZEBCFG_STREAM_Copy(&t, s));
        CHECK(ZEBCFG_STREAM_Equals(&t, s));
        t.audio.freq = 16000;
        CHECK(!ZEBCFG_STREAM_Equals(&t, s));
        CHECK(ZEBCFG_STREAM_Free(&s));
        CHECK(s == NULL);
    }
    return failures == 0 ? 0 : 1;
}
