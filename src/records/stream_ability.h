// SPDX-License-Identifier: MIT
// Field lists of the stream ability records (internal).
#ifndef ZEB_RECORDS_STREAM_ABILITY_H
#define ZEB_RECORDS_STREAM_ABILITY_H

#include "ZEBStreamAbility.h"
#include "framework/record.h"

namespace zeb {

template <>
struct Record<ZEBINFO_RESOLUTION>
    : DeepOps<ZEBINFO_RESOLUTION, IZEBConfigResolution, ZEBINFO_RESOLUTION_Clear, ZEBINFO_RESOLUTION_Copy,
              ZEBINFO_RESOLUTION_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num("width",  &ZEBINFO_RESOLUTION::width,  0, 65535, 0, Label("Width", "width"));
        v.num("height", &ZEBINFO_RESOLUTION::height, 0, 65535, 0, Label("Height", "height"));
    }
};

template <>
struct Record<ZEBINFO_RANGE>
    : DeepOps<ZEBINFO_RANGE, IZEBConfigRange, ZEBINFO_RANGE_Clear, ZEBINFO_RANGE_Copy, ZEBINFO_RANGE_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num("min", &ZEBINFO_RANGE::min, 0, 65535, 0, Label("Lowest", "lower bound"));
        v.num("max", &ZEBINFO_RANGE::max, 0, 65535, 0, Label("Highest", "upper bound"));
    }
};

// Each list is an array of one-key objects whose key is the list's own.
template <>
struct Record<ZEBINFO_STREAM_AB_BITREATE>
    : DeepOps<ZEBINFO_STREAM_AB_BITREATE, IZEBConfigStreamAbilityBitrate, ZEBINFO_STREAM_AB_BITREATE_Clear,
              ZEBINFO_STREAM_AB_BITREATE_Copy, ZEBINFO_STREAM_AB_BITREATE_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.keyed("low_bitrate",  &ZEBINFO_STREAM_AB_BITREATE::low_bitrate,  "low_bitrate",  0, 65535, 0, Label("Lower bit-rate limits", "six lower bit-rate limits"));
        v.keyed("high_bitrate", &ZEBINFO_STREAM_AB_BITREATE::high_bitrate, "high_bitrate", 0, 65535, 0, Label("Upper bit-rate limits", "six upper bit-rate limits, entry for entry beside low_bitrate"));
    }
};

// The five tables always run over all 32 entries, whatever support_num says.
template <>
struct Record<ZEBABI_STREAM_VIDEO>
    : DeepOps<ZEBABI_STREAM_VIDEO, IZEBConfigAbilityStreamVideo, ZEBABI_STREAM_VIDEO_Clear, ZEBABI_STREAM_VIDEO_Copy,
              ZEBABI_STREAM_VIDEO_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num    ("mask_codec",       &ZEBABI_STREAM_VIDEO::mask_codec,     0, 65535,       0, Label("Supported video codecs", "bit mask of the supported video codecs"));
        v.num    ("support_num",      &ZEBABI_STREAM_VIDEO::support_num,    0, 32,          0, Label("Supported resolutions", "number of supported resolutions, 0 to 32"));
        v.num    ("onvif_max_rate",   &ZEBABI_STREAM_VIDEO::onvif_max_rate, 0, 0xFFFFFFFFu, 0, Label("Highest ONVIF rate", "upper rate for ONVIF"));
        v.num    ("onvif_min_rate",   &ZEBABI_STREAM_VIDEO::onvif_min_rate, 0, 0xFFFFFFFFu, 0, Label("Lowest ONVIF rate", "lower rate for ONVIF"));
        v.object ("iframe_range",     &ZEBABI_STREAM_VIDEO::iframe_range, Label("I-frame interval range", "range of the I-frame interval"));
        v.object ("fps_range",        &ZEBABI_STREAM_VIDEO::fps_range, Label("Frame rate range", "range of the frame rate"));
        v.objects("ab_resolution",    &ZEBABI_STREAM_VIDEO::ab_resolution, Label("Resolutions", "the supported resolutions"));
        v.objects("ab_bitrate",       &ZEBABI_STREAM_VIDEO::ab_bitrate, Label("Bit-rate limits", "bit-rate limits, one entry per resolution"));
        v.objects("ab_special_fps",   &ZEBABI_STREAM_VIDEO::ab_special_fps, Label("Special frame-rate ranges", "special frame-rate range, one entry per resolution"));
        v.keyed  ("resol_sub_mask",   &ZEBABI_STREAM_VIDEO::resol_sub_mask,   "resol_sub_mask",   0, 0xFFFFFFFFu, 0, Label("Resolution masks", "mask, one entry per resolution"));
        v.keyed  ("resolution_group", &ZEBABI_STREAM_VIDEO::resolution_group, "resolution_group", 0, 255,         0, Label("Resolution groups", "group number, one entry per resolution"));
    }
};

template <>
struct Record<ZEBCFG_ABI_ENCODE>
    : DeepOps<ZEBCFG_ABI_ENCODE, IZEBConfigEncodeABI, ZEBCFG_ABI_ENCODE_Clear, ZEBCFG_ABI_ENCODE_Copy,
              ZEBCFG_ABI_ENCODE_Equals> {
    template <class V>
    static void Fields(V& v) {
        v.num("idc",            &ZEBCFG_ABI_ENCODE::idc,            0, 127,         0, Label("Stream identifier", "identifier (0 to 127), as idc of ZEBCFG_STREAM"));
        v.num("support_stream", &ZEBCFG_ABI_ENCODE::support_stream, 0, 65535,       0, Label("Supported streams", "supported streams"));
        v.num("compression",    &ZEBCFG_ABI_ENCODE::compression,    0, 255,         0, Label("Compression abilities", "compression abilities"));
        v.num("smart_enc",      &ZEBCFG_ABI_ENCODE::smart_enc,      0, 255,         0, Label("Smart-encoding abilities", "smart-encoding abilities"));
        v.num("encode_fun",     &ZEBCFG_ABI_ENCODE::encode_fun,     0, 65535,       0, Label("Encoding functions", "encoding functions"));
        v.num("abi_encode_8x8", &ZEBCFG_ABI_ENCODE::abi_encode_8x8, 0, 0xFFFFFFFFu, 0, Label("8x8 encoding ability", "8x8 encoding ability word"));
    }
};

}  // namespace zeb

#endif  // ZEB_RECORDS_STREAM_ABILITY_H
