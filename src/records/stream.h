// Field lists of the stream configuration records (internal).
#ifndef ZEB_RECORDS_STREAM_H
#define ZEB_RECORDS_STREAM_H

#include "ZEBStream.h"
#include "framework/record.h"

namespace zeb {

// "flag" travels before "gop", although gop is declared first.
template <>
struct Record<ZEBCFG_STREAM_VIDEO>
    : DeepOps<ZEBCFG_STREAM_VIDEO, IZEBConfigStreamVideo, ZEBCFG_STREAM_VIDEO_Clear, ZEBCFG_STREAM_VIDEO_Copy,
              ZEBCFG_STREAM_VIDEO_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num("codec",    &ZEBCFG_STREAM_VIDEO::codec,    1,   3,           1);
        v.num("profile",  &ZEBCFG_STREAM_VIDEO::profile,  0,   255,         0);
        v.num("fps",      &ZEBCFG_STREAM_VIDEO::fps,      0,   60,          30);
        v.num("quality",  &ZEBCFG_STREAM_VIDEO::quality,  0,   5,           2);
        v.num("ratectrl", &ZEBCFG_STREAM_VIDEO::ratectrl, 0,   2,           0);
        v.num("smartenc", &ZEBCFG_STREAM_VIDEO::smartenc, 0,   16,          0);
        v.num("flag",     &ZEBCFG_STREAM_VIDEO::flag,     0,   0xFFFFFFFFu, 0);
        v.num("gop",      &ZEBCFG_STREAM_VIDEO::gop,      10,  100,         20);
        v.num("bitrate",  &ZEBCFG_STREAM_VIDEO::bitrate,  10,  100000,      1000);
        v.num("width",    &ZEBCFG_STREAM_VIDEO::width,    128, 32767,       1920);
        v.num("height",   &ZEBCFG_STREAM_VIDEO::height,   128, 32767,       1080);
    }
};

template <>
struct Record<ZEBCFG_STREAM_AUDIO>
    : DeepOps<ZEBCFG_STREAM_AUDIO, IZEBConfigStreamAudio, ZEBCFG_STREAM_AUDIO_Clear, ZEBCFG_STREAM_AUDIO_Copy,
              ZEBCFG_STREAM_AUDIO_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num("codec",   &ZEBCFG_STREAM_AUDIO::codec,   0, 255,        4);
        v.num("channum", &ZEBCFG_STREAM_AUDIO::channum, 0, 8,          1);
        v.num("flag",    &ZEBCFG_STREAM_AUDIO::flag,    0, 65535,      0);
        v.num("freq",    &ZEBCFG_STREAM_AUDIO::freq,    0, 2147483647, 8000);
        v.num("bitrate", &ZEBCFG_STREAM_AUDIO::bitrate, 0, 2147483647, 64000);
    }
};

template <>
struct Record<ZEBCFG_STREAM>
    : DeepOps<ZEBCFG_STREAM, IZEBConfigStream, ZEBCFG_STREAM_Clear, ZEBCFG_STREAM_Copy, ZEBCFG_STREAM_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num   ("idc",   &ZEBCFG_STREAM::idc,  0, 127, 0);
        v.num   ("ids",   &ZEBCFG_STREAM::ids,  0, 16,  0);
        v.num   ("flag",  &ZEBCFG_STREAM::flag, 0, 15,  0);
        v.object("video", &ZEBCFG_STREAM::video);
        v.object("audio", &ZEBCFG_STREAM::audio);
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_STREAM_H
