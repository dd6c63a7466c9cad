// SPDX-License-Identifier: MIT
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
        v.num("codec",    &ZEBCFG_STREAM_VIDEO::codec,    1,   3,           1, Label("Video codec", "video codec number (1 to 3)"));
        v.num("profile",  &ZEBCFG_STREAM_VIDEO::profile,  0,   255,         0, Label("Codec profile", "codec profile"));
        v.num("fps",      &ZEBCFG_STREAM_VIDEO::fps,      0,   60,          30, Label("Frame rate", "frames per second (0 to 60)").Unit("fps"));
        v.num("quality",  &ZEBCFG_STREAM_VIDEO::quality,  0,   5,           2, Label("Quality", "quality level (0 to 5)"));
        v.num("ratectrl", &ZEBCFG_STREAM_VIDEO::ratectrl, 0,   2,           0, Label("Rate control", "rate-control mode (0 to 2)"));
        v.num("smartenc", &ZEBCFG_STREAM_VIDEO::smartenc, 0,   16,          0, Label("Smart encoding", "smart-encoding mode (0 to 16)"));
        v.num("flag",     &ZEBCFG_STREAM_VIDEO::flag,     0,   0xFFFFFFFFu, 0, Label("Flags", "flag word"));
        v.num("gop",      &ZEBCFG_STREAM_VIDEO::gop,      10,  100,         20, Label("GOP length", "GOP length (10 to 100)"));
        v.num("bitrate",  &ZEBCFG_STREAM_VIDEO::bitrate,  10,  100000,      1000, Label("Bit rate", "bit rate (10 to 100000)"));
        v.num("width",    &ZEBCFG_STREAM_VIDEO::width,    128, 32767,       1920, Label("Picture width", "picture width (128 to 32767)"));
        v.num("height",   &ZEBCFG_STREAM_VIDEO::height,   128, 32767,       1080, Label("Picture height", "picture height (128 to 32767)"));
    }
};

template <>
struct Record<ZEBCFG_STREAM_AUDIO>
    : DeepOps<ZEBCFG_STREAM_AUDIO, IZEBConfigStreamAudio, ZEBCFG_STREAM_AUDIO_Clear, ZEBCFG_STREAM_AUDIO_Copy,
              ZEBCFG_STREAM_AUDIO_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num("codec",   &ZEBCFG_STREAM_AUDIO::codec,   0, 255,        4, Label("Audio codec", "audio codec number"));
        v.num("channum", &ZEBCFG_STREAM_AUDIO::channum, 0, 8,          1, Label("Audio channels", "number of channels (0 to 8)"));
        v.num("flag",    &ZEBCFG_STREAM_AUDIO::flag,    0, 65535,      0, Label("Flags", "flag word"));
        v.num("freq",    &ZEBCFG_STREAM_AUDIO::freq,    0, 2147483647, 8000, Label("Sampling frequency", "sampling frequency"));
        v.num("bitrate", &ZEBCFG_STREAM_AUDIO::bitrate, 0, 2147483647, 64000, Label("Bit rate", "bit rate"));
    }
};

template <>
struct Record<ZEBCFG_STREAM>
    : DeepOps<ZEBCFG_STREAM, IZEBConfigStream, ZEBCFG_STREAM_Clear, ZEBCFG_STREAM_Copy, ZEBCFG_STREAM_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num   ("idc",   &ZEBCFG_STREAM::idc,  0, 127, 0, Label("Stream identifier", "first identifier of the stream (0 to 127)"));
        v.num   ("ids",   &ZEBCFG_STREAM::ids,  0, 16,  0, Label("Sub-stream identifier", "second identifier of the stream (0 to 16)"));
        v.num   ("flag",  &ZEBCFG_STREAM::flag, 0, 15,  0, Label("Flags", "flag bits (0 to 15)"));
        v.object("video", &ZEBCFG_STREAM::video, Label("Video", "nested record"));
        v.object("audio", &ZEBCFG_STREAM::audio, Label("Audio", "nested record"));
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_STREAM_H
