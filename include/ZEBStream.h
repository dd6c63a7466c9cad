// SPDX-License-Identifier: MIT
/*
 * Video and audio stream configuration: how one media stream is encoded.
 *
 * ZEBCFG_STREAM joins the video settings (ZEBCFG_STREAM_VIDEO, under
 * "video") and the audio settings (ZEBCFG_STREAM_AUDIO, under "audio")
 * under two identifiers and a flag. The three records hold nothing on the
 * heap: _Clear zeroes them, _Copy and _Equals work field by field, nested
 * records included, and the exchangers' Release does nothing.
 *
 * Life-cycle functions follow the library's pattern: false for a null
 * argument; _Free of a pointer to null is true; _Copy and _Equals of the same
 * pointer (two nulls included) are true at once.
 *
 * The "video" and "audio" members are taken as objects in every mode: a
 * missing one is created, one that is not an object is replaced by null.
 */
#ifndef ZEBSTREAM_H
#define ZEBSTREAM_H

#include "JXBase.h"
#include "ZEBExport.h"

typedef struct ZEBCFG_STREAM_VIDEO {
    u8 codec;     /* video codec number (1..3, default 1) */
    u8 profile;   /* codec profile (0..255) */
    u8 fps;       /* frames per second (0..60, default 30) */
    u8 quality;   /* quality level (0..5, default 2) */
    u8 ratectrl;  /* rate-control mode (0..2) */
    u8 smartenc;  /* smart-encoding mode (0..16) */
    u16 gop;      /* GOP length (10..100, default 20) */
    u32 flag;     /* flag word */
    u32 bitrate;  /* bit rate (10..100000, default 1000) */
    u16 width;    /* picture width (128..32767, default 1920) */
    u16 height;   /* picture height (128..32767, default 1080) */
} ZEBCFG_STREAM_VIDEO;

typedef struct ZEBCFG_STREAM_AUDIO {
    u8 codec;    /* audio codec number (0..255, default 4) */
    u8 channum;  /* number of channels (0..8, default 1) */
    u16 flag;    /* flag word */
    u32 freq;    /* sampling frequency (0..2147483647, default 8000) */
    u32 bitrate; /* bit rate (0..2147483647, default 64000) */
} ZEBCFG_STREAM_AUDIO;

typedef struct ZEBCFG_STREAM {
    u16 idc;                   /* first identifier of the stream (0..127) */
    u8 ids;                    /* second identifier of the stream (0..16) */
    u8 flag;                   /* flag bits (0..15) */
    ZEBCFG_STREAM_VIDEO video; /* video encoding settings */
    ZEBCFG_STREAM_AUDIO audio; /* audio encoding settings */
} ZEBCFG_STREAM;

ZEB_BEGIN_DECL

ZEB_API bool ZEBCFG_STREAM_VIDEO_Alloc(ZEBCFG_STREAM_VIDEO** out);
ZEB_API bool ZEBCFG_STREAM_VIDEO_Free(ZEBCFG_STREAM_VIDEO** rec);
ZEB_API bool ZEBCFG_STREAM_VIDEO_Clear(ZEBCFG_STREAM_VIDEO* rec);
ZEB_API bool ZEBCFG_STREAM_VIDEO_Copy(ZEBCFG_STREAM_VIDEO* dst, const ZEBCFG_STREAM_VIDEO* src);
ZEB_API bool ZEBCFG_STREAM_VIDEO_Equals(const ZEBCFG_STREAM_VIDEO* a, const ZEBCFG_STREAM_VIDEO* b);

ZEB_API bool ZEBCFG_STREAM_AUDIO_Alloc(ZEBCFG_STREAM_AUDIO** out);
ZEB_API bool ZEBCFG_STREAM_AUDIO_Free(ZEBCFG_STREAM_AUDIO** rec);
ZEB_API bool ZEBCFG_STREAM_AUDIO_Clear(ZEBCFG_STREAM_AUDIO* rec);
ZEB_API bool ZEBCFG_STREAM_AUDIO_Copy(ZEBCFG_STREAM_AUDIO* dst, const ZEBCFG_STREAM_AUDIO* src);
ZEB_API bool ZEBCFG_STREAM_AUDIO_Equals(const ZEBCFG_STREAM_AUDIO* a, const ZEBCFG_STREAM_AUDIO* b);

ZEB_API bool ZEBCFG_STREAM_Alloc(ZEBCFG_STREAM** out);
ZEB_API bool ZEBCFG_STREAM_Free(ZEBCFG_STREAM** rec);
ZEB_API bool ZEBCFG_STREAM_Clear(ZEBCFG_STREAM* rec);
ZEB_API bool ZEBCFG_STREAM_Copy(ZEBCFG_STREAM* dst, const ZEBCFG_STREAM* src);
ZEB_API bool ZEBCFG_STREAM_Equals(const ZEBCFG_STREAM* a, const ZEBCFG_STREAM* b);

ZEB_END_DECL

#ifdef __cplusplus

#include "ZEBObject.h"

ZEB_HOLDER(ZEBCFG_STREAM_VIDEO)
ZEB_HOLDER(ZEBCFG_STREAM_AUDIO)
ZEB_HOLDER(ZEBCFG_STREAM)

/* Exchanger of ZEBCFG_STREAM_VIDEO; "flag" travels before "gop". */
class ZEB_API IZEBConfigStreamVideo : public IZEBCFGObjectT<ZEBCFG_STREAM_VIDEO> {
    ZEB_FLAT_EXCHANGER(IZEBConfigStreamVideo, ZEBCFG_STREAM_VIDEO)
};

/* Exchanger of ZEBCFG_STREAM_AUDIO. */
class ZEB_API IZEBConfigStreamAudio : public IZEBCFGObjectT<ZEBCFG_STREAM_AUDIO> {
    ZEB_FLAT_EXCHANGER(IZEBConfigStreamAudio, ZEBCFG_STREAM_AUDIO)
};

/* Exchanger of ZEBCFG_STREAM; "video" and "audio" are nested objects. */
class ZEB_API IZEBConfigStream : public IZEBCFGObjectT<ZEBCFG_STREAM> {
    ZEB_FLAT_EXCHANGER(IZEBConfigStream, ZEBCFG_STREAM)
};

#endif /* __cplusplus */

#endif /* ZEBSTREAM_H */
