// SPDX-License-Identifier: MIT
// Stream configuration: video and audio encoding settings of one stream.
#include "records/stream.h"

// Moves the encoding settings of a stream between records and JSON and supplies the C functions
// for the stream and for its video and audio parts. Each part has an exchanger and functions of
// its own, so it can be handled alone or as a piece of the whole stream. The bodies hold no logic:
// limits, defaults and key names come from the field lists in the header, and a change to them
// belongs there.
ZEB_DEFINE_FLAT_EXCHANGER(IZEBConfigStreamVideo, ZEBCFG_STREAM_VIDEO)
ZEB_DEFINE_FLAT_EXCHANGER(IZEBConfigStreamAudio, ZEBCFG_STREAM_AUDIO)
ZEB_DEFINE_FLAT_EXCHANGER(IZEBConfigStream, ZEBCFG_STREAM)

void IZEBConfigStreamVideo::Exchange(Json::Value& json, ZEBCFG_STREAM_VIDEO* rec, int mode,
                                     const ZEBCFG_STREAM_VIDEO* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

void IZEBConfigStreamAudio::Exchange(Json::Value& json, ZEBCFG_STREAM_AUDIO* rec, int mode,
                                     const ZEBCFG_STREAM_AUDIO* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

// One call covers the whole stream, since the list has object rows for video and audio; no
// separate call follows, as it does for the mask of a disk group.
void IZEBConfigStream::Exchange(Json::Value& json, ZEBCFG_STREAM* rec, int mode, const ZEBCFG_STREAM* def) {
    zeb::ExchangeFields(json, rec, mode, def);
}

bool ZEBCFG_STREAM_VIDEO_Alloc(ZEBCFG_STREAM_VIDEO** out) { return zeb::Alloc(out); }
// Free takes the address of the caller's pointer and is handed the record's own Clear, so freeing
// and clearing deal with the contents through the same function.
bool ZEBCFG_STREAM_VIDEO_Free(ZEBCFG_STREAM_VIDEO** rec) { return zeb::Free(rec, ZEBCFG_STREAM_VIDEO_Clear); }
bool ZEBCFG_STREAM_VIDEO_Clear(ZEBCFG_STREAM_VIDEO* rec) { return zeb::Clear(rec); }
// The stream records use zeb::Copy, not the zeb::CopyNoShortcut of the recording and disk records.
bool ZEBCFG_STREAM_VIDEO_Copy(ZEBCFG_STREAM_VIDEO* dst, const ZEBCFG_STREAM_VIDEO* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_STREAM_VIDEO_Equals(const ZEBCFG_STREAM_VIDEO* a, const ZEBCFG_STREAM_VIDEO* b) {
    return zeb::Equals(a, b);
}

bool ZEBCFG_STREAM_AUDIO_Alloc(ZEBCFG_STREAM_AUDIO** out) { return zeb::Alloc(out); }
bool ZEBCFG_STREAM_AUDIO_Free(ZEBCFG_STREAM_AUDIO** rec) { return zeb::Free(rec, ZEBCFG_STREAM_AUDIO_Clear); }
bool ZEBCFG_STREAM_AUDIO_Clear(ZEBCFG_STREAM_AUDIO* rec) { return zeb::Clear(rec); }
bool ZEBCFG_STREAM_AUDIO_Copy(ZEBCFG_STREAM_AUDIO* dst, const ZEBCFG_STREAM_AUDIO* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_STREAM_AUDIO_Equals(const ZEBCFG_STREAM_AUDIO* a, const ZEBCFG_STREAM_AUDIO* b) {
    return zeb::Equals(a, b);
}

bool ZEBCFG_STREAM_Alloc(ZEBCFG_STREAM** out) { return zeb::Alloc(out); }
bool ZEBCFG_STREAM_Free(ZEBCFG_STREAM** rec) { return zeb::Free(rec, ZEBCFG_STREAM_Clear); }
bool ZEBCFG_STREAM_Clear(ZEBCFG_STREAM* rec) { return zeb::Clear(rec); }
bool ZEBCFG_STREAM_Copy(ZEBCFG_STREAM* dst, const ZEBCFG_STREAM* src) { return zeb::Copy(dst, src); }
bool ZEBCFG_STREAM_Equals(const ZEBCFG_STREAM* a, const ZEBCFG_STREAM* b) { return zeb::Equals(a, b); }
