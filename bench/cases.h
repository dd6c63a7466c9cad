// SPDX-License-Identifier: MIT
// The records measured by the exchange benchmarks. Each case names its
// record, fills a representative sample, calls the library's exchange and
// offers the same write and read written by hand (hand.h):
//
//   struct Case {
//       using Rec = ...;
//       static const char* Name();
//       static void Fill(Rec& rec);                      // a representative record
//       static void Lib(Json::Value& json, Rec* rec, int mode);
//       static void Write(Json::Value& json, const Rec& rec);  // by hand, mode 0
//       static void Read(Json::Value& json, Rec& rec);         // by hand, mode 1
//       static bool Copy(Rec* dst, const Rec* src);
//       static bool Equals(const Rec* a, const Rec* b);
//       static bool Clear(Rec* rec);
//   };
//
// Before timing, the benchmark checks that both sides agree: the same JSON
// written, and the same record and JSON after reading the sample and
// roughened copies of it (members out of range, of the wrong type, null or
// missing). A case whose hand side drifts from the library fails loudly.
#ifndef ZEB_BENCH_CASES_H
#define ZEB_BENCH_CASES_H

#include <cstdio>
#include <cstdlib>

#include "hand.h"

namespace cases {

// ---------------------------------------------------------------- ZEBCFG_SYS

struct Sys {
    using Rec = ZEBCFG_SYS;
    static const char* Name() { return "SYS"; }

    // The values stay inside the ranges that Read passes for the same members, so the untouched
    // sample should come back as it went out. A new value outside its range in Read would no
    // longer survive a write followed by a read.
    static void Fill(Rec& r) {
        r.Video_stdmask = 3;
        r.Video_std = 1;
        r.RecFull = 1;
        r.date_spr = 2;
        r.date_fmt = 1;
        r.time_fmt = 1;
        r.Language = 12;
        // The low 34 bits are set, two more than a 32-bit integer holds, so a side that cut this
        // member to 32 bits would lose bits 32 and 33 and show up as a difference.
        r.Language_mask = 0x00000003FFFFFFFFull;
        r.time_zone = 17;
        r.startup_wizard = 1;
        r.auto_logout = 15;
        r.dst_enable = 1;
        r.device_num = 255;
        // As a number this is 2147483649, above the largest signed 32-bit value, which is why
        // Write sends Flag through PutUInt and not PutInt.
        r.Flag = 0x80000001u;
        r.dst.Mode = 2;
        r.dst.Weeks = 1;
        r.dst.Weeke = 5;
        // The sum is 4294974496, which needs more than 32 bits, while Timee below fits easily. The
        // pair covers both a large and a small 64-bit number.
        r.dst.Times = 0x0000000100000000ull + 7200;
        r.dst.Timee = 3600;
        r.dst.WeekDays = 7;
        r.dst.WeekDaye = 7;
        r.info.Type = 116;
        r.info.ChanD = 32;
        r.info.ChanA = 16;
        r.info.PortIn = 16;
        r.info.PortOut = 4;
        r.info.AudioIn = 4;
        r.info.AudioOut = 1;
        r.info.Sata = 8;
        r.info.Nas = 8;
        r.info.ESata = 1;
        r.info.Ethnet = 2;
        CJXString::Clone(&r.info.Name, "Recorder 32", 0);
        CJXString::Clone(&r.info.Model, "NVR-3216-4K", 0);
        CJXString::Clone(&r.info.Version, "4.2.17 build 230611", 0);
        CJXString::Clone(&r.info.SN, "NVR3216A0012345678", 0);
        CJXString::Clone(&r.info.Cloud, "c1d2e3f4a5b60718", 0);
        CJXString::Clone(&r.hostname, "recorder-hall-07", 0);
    }

    static void Lib(Json::Value& json, Rec* rec, int mode) { IZEBConfigSYS::Exchange(json, rec, mode, nullptr); }

    // The helper follows the width that ReadDst uses: members read with GetNarrow are written with
    // PutInt, those read with GetU32 with PutUInt, and those read with GetU64 with PutU64. JsonCpp
    // keeps signed and unsigned integers as distinct value types, so swapping helpers can change
    // the JSON value even where the number stays the same.
    static void WriteDst(Json::Value& j, const ZEBINFO_DST& r) {
        hand::PutInt(j, "Mode", r.Mode);
        hand::PutInt(j, "Weeks", r.Weeks);
        hand::PutInt(j, "Weeke", r.Weeke);
        hand::PutU64(j, "Times", r.Times);
        hand::PutU64(j, "Timee", r.Timee);
        hand::PutUInt(j, "WeekDays", r.WeekDays);
        hand::PutUInt(j, "WeekDaye", r.WeekDaye);
    }

    static void WriteInfo(Json::Value& j, const ZEBINFO_SYS& r) {
        hand::PutInt(j, "Type", r.Type);
        hand::PutInt(j, "ChanD", r.ChanD);
        hand::PutInt(j, "ChanA", r.ChanA);
        hand::PutInt(j, "PortIn", r.PortIn);
        hand::PutInt(j, "PortOut", r.PortOut);
        hand::PutInt(j, "AudioIn", r.AudioIn);
        hand::PutInt(j, "AudioOut", r.AudioOut);
        hand::PutInt(j, "Sata", r.Sata);
        hand::PutInt(j, "Nas", r.Nas);
        hand::PutInt(j, "ESata", r.ESata);
        hand::PutInt(j, "Ethnet", r.Ethnet);
        hand::PutText(j, "Name", r.Name);
        hand::PutText(j, "Model", r.Model);
        hand::PutText(j, "Version", r.Version);
        hand::PutText(j, "SN", r.SN);
        hand::PutText(j, "Cloud", r.Cloud);
    }

    // The keys are spelled like the fields and must match those in Read. The order of the calls
    // doesn't show in the result, because JsonCpp keeps the members of an object sorted by key.
    static void Write(Json::Value& j, const Rec& r) {
        hand::PutInt(j, "Video_stdmask", r.Video_stdmask);
        hand::PutInt(j, "Video_std", r.Video_std);
        hand::PutInt(j, "RecFull", r.RecFull);
        hand::PutInt(j, "date_spr", r.date_spr);
        hand::PutInt(j, "date_fmt", r.date_fmt);
        hand::PutInt(j, "time_fmt", r.time_fmt);
        hand::PutInt(j, "Language", r.Language);
        hand::PutU64(j, "Language_mask", r.Language_mask);
        hand::PutInt(j, "time_zone", r.time_zone);
        hand::PutInt(j, "startup_wizard", r.startup_wizard);
        hand::PutInt(j, "auto_logout", r.auto_logout);
        hand::PutInt(j, "dst_enable", r.dst_enable);
        hand::PutUInt(j, "device_num", r.device_num);
        hand::PutUInt(j, "Flag", r.Flag);
        // Obj hands back a reference into the tree, so what WriteDst and WriteInfo put there lands
        // in the nested objects of j without a copy back.
        WriteDst(hand::Obj(j, "dst"), r.dst);
        WriteInfo(hand::Obj(j, "info"), r.info);
        hand::PutText(j, "hostname", r.hostname);
    }

    // The three numbers after a key are the lowest value, the highest value and the default.
    // WeekDays, for example, runs from 1 to 7 with default 1, so zero is out of range there, while
    // Weeks accepts 0 to 6. GetU64 takes a default and no range.
    static void ReadDst(Json::Value& j, ZEBINFO_DST& r) {
        r.Mode = hand::GetNarrow<u8>(j, "Mode", 0, 5, 0);
        r.Weeks = hand::GetNarrow<u8>(j, "Weeks", 0, 6, 0);
        r.Weeke = hand::GetNarrow<u8>(j, "Weeke", 0, 6, 0);
        r.Times = hand::GetU64(j, "Times", 0);
        r.Timee = hand::GetU64(j, "Timee", 0);
        r.WeekDays = hand::GetU32(j, "WeekDays", 1, 7, 1);
        r.WeekDaye = hand::GetU32(j, "WeekDaye", 1, 7, 1);
    }

    static void ReadInfo(Json::Value& j, ZEBINFO_SYS& r) {
        // The default here is 100, not the lower bound, so a missing Type and a Type of 0 give
        // different records. Ethnet below is the other member of this block with a default other
        // than zero.
        r.Type = hand::GetNarrow<u16>(j, "Type", 0, 200, 100);
        r.ChanD = hand::GetNarrow<u16>(j, "ChanD", 0, 32768, 0);
        r.ChanA = hand::GetNarrow<u16>(j, "ChanA", 0, 32768, 0);
        r.PortIn = hand::GetNarrow<u16>(j, "PortIn", 0, 32768, 0);
        r.PortOut = hand::GetNarrow<u16>(j, "PortOut", 0, 32768, 0);
        r.AudioIn = hand::GetNarrow<u16>(j, "AudioIn", 0, 16, 0);
        r.AudioOut = hand::GetNarrow<u16>(j, "AudioOut", 0, 16, 0);
        r.Sata = hand::GetNarrow<u16>(j, "Sata", 0, 1024, 0);
        r.Nas = hand::GetNarrow<u16>(j, "Nas", 0, 1024, 0);
        r.ESata = hand::GetNarrow<u16>(j, "ESata", 0, 1024, 0);
        r.Ethnet = hand::GetNarrow<u16>(j, "Ethnet", 0, 8, 1);
        hand::GetText(j, "Name", r.Name);
        hand::GetText(j, "Model", r.Model);
        hand::GetText(j, "Version", r.Version);
        hand::GetText(j, "SN", r.SN);
        hand::GetText(j, "Cloud", r.Cloud);
    }

    // The JSON is taken by non-const reference, as reading may alter it as well as the record. The
    // ranges and defaults are the part that has to follow the library's exchange; a changed limit
    // on one side makes the two disagree on roughened input.
    static void Read(Json::Value& j, Rec& r) {
        r.Video_stdmask = hand::GetNarrow<u8>(j, "Video_stdmask", 0, 255, 3);
        r.Video_std = hand::GetNarrow<u8>(j, "Video_std", 0, 7, 0);
        r.RecFull = hand::GetNarrow<u8>(j, "RecFull", 0, 3, 0);
        r.date_spr = hand::GetNarrow<u8>(j, "date_spr", 0, 2, 0);
        r.date_fmt = hand::GetNarrow<u8>(j, "date_fmt", 0, 2, 0);
        r.time_fmt = hand::GetNarrow<u8>(j, "time_fmt", 0, 1, 0);
        r.Language = hand::GetNarrow<u16>(j, "Language", 0, 63, 0);
        // The default sets the low 32 bits of the 64-bit mask, not all 64, so it differs from the
        // sample's value, which also has bits 32 and 33 set.
        r.Language_mask = hand::GetU64(j, "Language_mask", 0xFFFFFFFFu);
        r.time_zone = hand::GetNarrow<u8>(j, "time_zone", 0, 32, 0);
        r.startup_wizard = hand::GetNarrow<u8>(j, "startup_wizard", 0, 1, 0);
        r.auto_logout = hand::GetNarrow<u8>(j, "auto_logout", 0, 60, 0);
        r.dst_enable = hand::GetNarrow<u8>(j, "dst_enable", 0, 1, 0);
        // The bounds span the whole of u32, so a number is out of range here only when it doesn't
        // fit the member at all. Flag is read the same way.
        r.device_num = hand::GetU32(j, "device_num", 0, 0xFFFFFFFFu, 0);
        r.Flag = hand::GetU32(j, "Flag", 0, 0xFFFFFFFFu, 0);
        ReadDst(hand::Obj(j, "dst"), r.dst);
        ReadInfo(hand::Obj(j, "info"), r.info);
        hand::GetText(j, "hostname", r.hostname);
    }

    // Copying, comparing and clearing go to the library's own functions for the record. The
    // hand-written side thus replaces the exchange alone, and both sides are judged by the same
    // Equals.
    static bool Copy(Rec* dst, const Rec* src) { return ZEBCFG_SYS_Copy(dst, src); }
    static bool Equals(const Rec* a, const Rec* b) { return ZEBCFG_SYS_Equals(a, b); }
    static bool Clear(Rec* rec) { return ZEBCFG_SYS_Clear(rec); }
};

// ---------------------------------------------------------------- ZEBCFG_NETWORK

struct Network {
    using Rec = ZEBCFG_NETWORK;
    static const char* Name() { return "NETWORK"; }

    // The strings differ from port to port where they can, so a row written to or read from the
    // wrong index changes the outcome instead of passing unnoticed.
    static void Fill(Rec& r) {
        r.BondMode = 4;
        r.BondLinkMode = 6;
        r.BondMainLan = 1;
        r.BondDhcp = 0;
        CJXString::Clone(&r.BondName, "bond0", 0);
        CJXString::Clone(&r.BondIPv4, "10.20.30.40", 0);
        CJXString::Clone(&r.BondIPv6, "fd00:20:30::40", 0);
        CJXString::Clone(&r.BondSubmsk, "255.255.255.0", 0);
        CJXString::Clone(&r.BondGateway, "10.20.30.1", 0);
        CJXString::Clone(&r.PrimaryDNS, "10.20.0.53", 0);
        CJXString::Clone(&r.SencondartDNS, "8.8.8.8", 0);
        // One buffer serves six strings of every port, so this depends on Clone having taken the
        // text before the next snprintf overwrites it. The longest result, the IPv6 text, has 24
        // characters and fits with room to spare.
        char text[64];
        // The count of 8 appears again in the loops of Write and Read; the three must change
        // together with the size of EthList.
        for (int i = 0; i < 8; ++i) {
            ZEBCFG_ETH& e = r.EthList[i];
            e.IDX = static_cast<u8>(i);
            // Ports 0 and 1 get the value 1 and the other six get 0, so both values occur in the
            // sample.
            e.Bond = i < 2 ? 1 : 0;
            e.Miimon = 100;
            e.Type = 1;
            e.Mode = 5;
            e.Flag = 0x10u + static_cast<u32>(i);
            std::snprintf(text, sizeof text, "eth%d", i);
            CJXString::Clone(&e.Name, text, 0);
            // The last byte runs from 50 for port 0 to 57 for port 7. The IPv6 text below ends in
            // the same two digits, as it is the link-local form derived from this MAC: ff:fe goes
            // into the middle and bit 0x02 of the first byte is flipped.
            std::snprintf(text, sizeof text, "00:1a:2b:3c:4d:%02x", 0x50 + i);
            CJXString::Clone(&e.MAC, text, 0);
            std::snprintf(text, sizeof text, "fe80::21a:2bff:fe3c:4d%02x", 0x50 + i);
            CJXString::Clone(&e.IPv6, text, 0);
            // The third octet is 10 + i, giving 10 for port 0 and 17 for port 7. Gateway uses the
            // same sum, so each port's address and gateway share a subnet under the mask set
            // below.
            std::snprintf(text, sizeof text, "192.168.%d.10", 10 + i);
            CJXString::Clone(&e.IPv4, text, 0);
            std::snprintf(text, sizeof text, "169.254.%d.2", i);
            CJXString::Clone(&e.InnerIP, text, 0);
            CJXString::Clone(&e.Submask, "255.255.255.0", 0);
            std::snprintf(text, sizeof text, "192.168.%d.1", 10 + i);
            CJXString::Clone(&e.Gateway, text, 0);
        }
    }

    static void Lib(Json::Value& json, Rec* rec, int mode) { IZEBConfigNetWork::Exchange(json, rec, mode, nullptr); }

    static void WriteEth(Json::Value& j, const ZEBCFG_ETH& r) {
        hand::PutInt(j, "IDX", r.IDX);
        hand::PutInt(j, "Bond", r.Bond);
        hand::PutInt(j, "Miimon", r.Miimon);
        hand::PutInt(j, "Type", r.Type);
        // Mode holds small numbers, yet goes through PutUInt because ReadEth reads it as a 32-bit
        // member, unlike Type above it.
        hand::PutUInt(j, "Mode", r.Mode);
        hand::PutUInt(j, "Flag", r.Flag);
        hand::PutText(j, "Name", r.Name);
        hand::PutText(j, "MAC", r.MAC);
        hand::PutText(j, "IPv4", r.IPv4);
        hand::PutText(j, "IPv6", r.IPv6);
        hand::PutText(j, "InnerIP", r.InnerIP);
        hand::PutText(j, "Submask", r.Submask);
        hand::PutText(j, "Gateway", r.Gateway);
    }

    static void Write(Json::Value& j, const Rec& r) {
        hand::PutInt(j, "BondMode", r.BondMode);
        hand::PutInt(j, "BondLinkMode", r.BondLinkMode);
        hand::PutInt(j, "BondMainLan", r.BondMainLan);
        hand::PutInt(j, "BondDhcp", r.BondDhcp);
        hand::PutText(j, "BondName", r.BondName);
        hand::PutText(j, "BondIPv4", r.BondIPv4);
        hand::PutText(j, "BondIPv6", r.BondIPv6);
        hand::PutText(j, "BondSubmsk", r.BondSubmsk);
        hand::PutText(j, "BondGateway", r.BondGateway);
        hand::PutText(j, "PrimaryDNS", r.PrimaryDNS);
        // The key has to be spelled exactly like this here and in Read; another spelling would be
        // a different JSON member, and the reader would not find the text.
        hand::PutText(j, "SencondartDNS", r.SencondartDNS);
        Json::Value& list = hand::Arr(j, "EthList");
        // All eight ports are written whatever they hold, so the position in the array equals the
        // index in EthList. IDX is stored as data and plays no part in placing a row.
        for (unsigned i = 0; i < 8; ++i) WriteEth(hand::Obj(list, i), r.EthList[i]);
    }

    static void ReadEth(Json::Value& j, ZEBCFG_ETH& r) {
        r.IDX = hand::GetNarrow<u8>(j, "IDX", 0, 255, 0);
        r.Bond = hand::GetNarrow<u8>(j, "Bond", 0, 6, 0);
        // The default is 5, while the sample uses 100, so a missing Miimon leaves a visible trace
        // in the record. Mode below likewise has a default of 5, but there it equals the sample's
        // value.
        r.Miimon = hand::GetNarrow<u8>(j, "Miimon", 0, 255, 5);
        r.Type = hand::GetNarrow<u8>(j, "Type", 0, 3, 0);
        r.Mode = hand::GetU32(j, "Mode", 0, 12, 5);
        r.Flag = hand::GetU32(j, "Flag", 0, 0xFFFFFFFFu, 0);
        hand::GetText(j, "Name", r.Name);
        hand::GetText(j, "MAC", r.MAC);
        hand::GetText(j, "IPv4", r.IPv4);
        hand::GetText(j, "IPv6", r.IPv6);
        hand::GetText(j, "InnerIP", r.InnerIP);
        hand::GetText(j, "Submask", r.Submask);
        hand::GetText(j, "Gateway", r.Gateway);
    }

    static void Read(Json::Value& j, Rec& r) {
        r.BondMode = hand::GetNarrow<u8>(j, "BondMode", 0, 6, 2);
        // The default is also the highest value allowed, 12. BondMainLan below starts at 1, so
        // zero is outside its range.
        r.BondLinkMode = hand::GetNarrow<u8>(j, "BondLinkMode", 0, 12, 12);
        r.BondMainLan = hand::GetNarrow<u8>(j, "BondMainLan", 1, 8, 1);
        r.BondDhcp = hand::GetNarrow<u8>(j, "BondDhcp", 0, 1, 0);
        hand::GetText(j, "BondName", r.BondName);
        hand::GetText(j, "BondIPv4", r.BondIPv4);
        hand::GetText(j, "BondIPv6", r.BondIPv6);
        hand::GetText(j, "BondSubmsk", r.BondSubmsk);
        hand::GetText(j, "BondGateway", r.BondGateway);
        hand::GetText(j, "PrimaryDNS", r.PrimaryDNS);
        hand::GetText(j, "SencondartDNS", r.SencondartDNS);
        Json::Value& list = hand::Arr(j, "EthList");
        // The loop runs to 8 and not to the length of the array. A shorter array still leads to a
        // read of every port, and elements past the eighth are not looked at.
        for (unsigned i = 0; i < 8; ++i) ReadEth(hand::Obj(list, i), r.EthList[i]);
    }

    static bool Copy(Rec* dst, const Rec* src) { return ZEBCFG_NETWORK_Copy(dst, src); }
    static bool Equals(const Rec* a, const Rec* b) { return ZEBCFG_NETWORK_Equals(a, b); }
    static bool Clear(Rec* rec) { return ZEBCFG_NETWORK_Clear(rec); }
};

// ---------------------------------------------------------------- ZEBABI_STREAM_VIDEO

struct AbiStreamVideo {
    using Rec = ZEBABI_STREAM_VIDEO;
    // This bounds every per-entry loop of Write and Read. Fill sets entries 0 to 11, so it needs a
    // value of at least 12.
    static constexpr unsigned kEntries = ZEBABI_STREAM_VIDEO_ENTRIES;
    static const char* Name() { return "ABI_STREAM_VIDEO"; }

    // Twelve resolutions in use; the other entries stay zero, as on a device.
    static void Fill(Rec& r) {
        static const u16 sizes[12][2] = {{3840, 2160}, {2560, 1440}, {1920, 1080}, {1280, 960}, {1280, 720},
                                         {1024, 768},  {960, 576},   {720, 576},   {704, 576},  {640, 480},
                                         {352, 288},   {320, 240}};
        r.mask_codec = 0x0007;
        // Must agree with the rows of sizes and the bound of the loop below. Neither Write nor
        // Read uses this number to limit its loops.
        r.support_num = 12;
        for (unsigned i = 0; i < 12; ++i) {
            r.ab_resolution[i].width = sizes[i][0];
            r.ab_resolution[i].height = sizes[i][1];
            for (unsigned k = 0; k < 6; ++k) {
                // The low rates are the same for every entry: 64, 128 and so on up to 384. The
                // high rates add 16 per entry, so entry 0 ends at 6144 and entry 11 at 6320, both
                // well inside u16.
                r.ab_bitrate[i].low_bitrate[k] = static_cast<u16>(64 * (k + 1));
                r.ab_bitrate[i].high_bitrate[k] = static_cast<u16>(1024 * (k + 1) + 16 * i);
            }
            r.ab_special_fps[i].min = 1;
            r.ab_special_fps[i].max = static_cast<u16>(i < 4 ? 25 : 30);
            // Entry i keeps the lowest 12 - i bits: entry 0 gets 0xFFF, entry 1 gets 0x7FF and
            // entry 11 gets 1. The division below puts entries 0 to 3 in group 0, 4 to 7 in group
            // 1 and 8 to 11 in group 2.
            r.resol_sub_mask[i] = 0xFFFu >> i;
            r.resolution_group[i] = static_cast<u8>(i / 4);
        }
        r.iframe_range.min = 1;
        r.iframe_range.max = 200;
        r.fps_range.min = 1;
        r.fps_range.max = 30;
        r.onvif_max_rate = 16384;
        r.onvif_min_rate = 32;
    }

    static void Lib(Json::Value& json, Rec* rec, int mode) {
        IZEBConfigAbilityStreamVideo::Exchange(json, rec, mode, nullptr);
    }

    // Shared by iframe_range, fps_range and the entries of ab_special_fps, so a change here alters
    // the JSON of all three.
    static void WriteRange(Json::Value& j, const ZEBINFO_RANGE& r) {
        hand::PutInt(j, "min", r.min);
        hand::PutInt(j, "max", r.max);
    }

    // An array of plain numbers is written as an array of objects, each with one member named like
    // the array itself: the first low rate of the sample becomes {"low_bitrate": 64}. ReadBitrate
    // expects the same nesting, and resol_sub_mask and resolution_group follow it too.
    static void WriteBitrate(Json::Value& j, const ZEBINFO_STREAM_AB_BITREATE& r) {
        Json::Value& low = hand::Arr(j, "low_bitrate");
        for (unsigned k = 0; k < 6; ++k) hand::PutInt(hand::Obj(low, k), "low_bitrate", r.low_bitrate[k]);
        Json::Value& high = hand::Arr(j, "high_bitrate");
        for (unsigned k = 0; k < 6; ++k) hand::PutInt(hand::Obj(high, k), "high_bitrate", r.high_bitrate[k]);
    }

    static void Write(Json::Value& j, const Rec& r) {
        hand::PutInt(j, "mask_codec", r.mask_codec);
        hand::PutInt(j, "support_num", r.support_num);
        hand::PutUInt(j, "onvif_max_rate", r.onvif_max_rate);
        hand::PutUInt(j, "onvif_min_rate", r.onvif_min_rate);
        WriteRange(hand::Obj(j, "iframe_range"), r.iframe_range);
        WriteRange(hand::Obj(j, "fps_range"), r.fps_range);
        Json::Value& res = hand::Arr(j, "ab_resolution");
        // Runs over the full table and not just over support_num entries, so the unused zero
        // entries are written as well and are part of the measured work.
        for (unsigned i = 0; i < kEntries; ++i) {
            Json::Value& e = hand::Obj(res, i);
            hand::PutInt(e, "width", r.ab_resolution[i].width);
            hand::PutInt(e, "height", r.ab_resolution[i].height);
        }
        Json::Value& rates = hand::Arr(j, "ab_bitrate");
        for (unsigned i = 0; i < kEntries; ++i) WriteBitrate(hand::Obj(rates, i), r.ab_bitrate[i]);
        Json::Value& fps = hand::Arr(j, "ab_special_fps");
        for (unsigned i = 0; i < kEntries; ++i) WriteRange(hand::Obj(fps, i), r.ab_special_fps[i]);
        Json::Value& masks = hand::Arr(j, "resol_sub_mask");
        for (unsigned i = 0; i < kEntries; ++i) hand::PutUInt(hand::Obj(masks, i), "resol_sub_mask", r.resol_sub_mask[i]);
        Json::Value& groups = hand::Arr(j, "resolution_group");
        for (unsigned i = 0; i < kEntries; ++i)
            hand::PutInt(hand::Obj(groups, i), "resolution_group", r.resolution_group[i]);
    }

    static void ReadRange(Json::Value& j, ZEBINFO_RANGE& r) {
        r.min = hand::GetNarrow<u16>(j, "min", 0, 65535, 0);
        r.max = hand::GetNarrow<u16>(j, "max", 0, 65535, 0);
    }

    // Goes through the wrapper objects that WriteBitrate makes: the array is looked up by name,
    // then the element by index, then the number under the same name again.
    static void ReadBitrate(Json::Value& j, ZEBINFO_STREAM_AB_BITREATE& r) {
        Json::Value& low = hand::Arr(j, "low_bitrate");
        for (unsigned k = 0; k < 6; ++k)
            r.low_bitrate[k] = hand::GetNarrow<u16>(hand::Obj(low, k), "low_bitrate", 0, 65535, 0);
        Json::Value& high = hand::Arr(j, "high_bitrate");
        for (unsigned k = 0; k < 6; ++k)
            r.high_bitrate[k] = hand::GetNarrow<u16>(hand::Obj(high, k), "high_bitrate", 0, 65535, 0);
    }

    static void Read(Json::Value& j, Rec& r) {
        r.mask_codec = hand::GetNarrow<u16>(j, "mask_codec", 0, 65535, 0);
        // The upper limit is 32, though the member is a u16. The value read is merely stored: the
        // loops below cover kEntries entries whatever it says.
        r.support_num = hand::GetNarrow<u16>(j, "support_num", 0, 32, 0);
        r.onvif_max_rate = hand::GetU32(j, "onvif_max_rate", 0, 0xFFFFFFFFu, 0);
        r.onvif_min_rate = hand::GetU32(j, "onvif_min_rate", 0, 0xFFFFFFFFu, 0);
        ReadRange(hand::Obj(j, "iframe_range"), r.iframe_range);
        ReadRange(hand::Obj(j, "fps_range"), r.fps_range);
        Json::Value& res = hand::Arr(j, "ab_resolution");
        for (unsigned i = 0; i < kEntries; ++i) {
            Json::Value& e = hand::Obj(res, i);
            r.ab_resolution[i].width = hand::GetNarrow<u16>(e, "width", 0, 65535, 0);
            r.ab_resolution[i].height = hand::GetNarrow<u16>(e, "height", 0, 65535, 0);
        }
        Json::Value& rates = hand::Arr(j, "ab_bitrate");
        for (unsigned i = 0; i < kEntries; ++i) ReadBitrate(hand::Obj(rates, i), r.ab_bitrate[i]);
        Json::Value& fps = hand::Arr(j, "ab_special_fps");
        for (unsigned i = 0; i < kEntries; ++i) ReadRange(hand::Obj(fps, i), r.ab_special_fps[i]);
        Json::Value& masks = hand::Arr(j, "resol_sub_mask");
        // Each element is reached through Obj first, as the number sits in an object inside the
        // array. WriteWords in the Motion case stores bare numbers instead, so the two styles
        // can't share a helper.
        for (unsigned i = 0; i < kEntries; ++i)
            r.resol_sub_mask[i] = hand::GetU32(hand::Obj(masks, i), "resol_sub_mask", 0, 0xFFFFFFFFu, 0);
        Json::Value& groups = hand::Arr(j, "resolution_group");
        for (unsigned i = 0; i < kEntries; ++i)
            r.resolution_group[i] = hand::GetNarrow<u8>(hand::Obj(groups, i), "resolution_group", 0, 255, 0);
    }

    static bool Copy(Rec* dst, const Rec* src) { return ZEBABI_STREAM_VIDEO_Copy(dst, src); }
    static bool Equals(const Rec* a, const Rec* b) { return ZEBABI_STREAM_VIDEO_Equals(a, b); }
    static bool Clear(Rec* rec) { return ZEBABI_STREAM_VIDEO_Clear(rec); }
};

// ---------------------------------------------------------------- ZEBEVT_MOTION

struct Motion {
    using Rec = ZEBEVT_MOTION;
    // Sizes the packed image on the stack and bounds the loops of Fill, Pack and Unpack, so they
    // all cover the same entries of Sche.
    static constexpr unsigned kDays = ZEBEVT_SCHEDULE_DAYS;
    static const char* Name() { return "MOTION"; }

    // 4 alarm outputs and 16 channels; working days 08:00-18:30 armed.
    static void Fill(Rec& r) {
        // Has to come first: the lines below write through mask[0] and PTZ.val and loop up to num,
        // and Fill sets none of these pointers or counts itself.
        ZEBEVT_MOTION_Init(&r, 4, 16);
        r.Enable = 1;
        r.Sensitivity = 4;
        r.Interval = 30;
        for (unsigned d = 0; d < kDays; ++d) {
            ZEBCFG_SCHEDAY& day = r.Sche[d];
            // Entries 0, 6, 12 and so on are filled; the others keep what Init left in them. The
            // start time below sets just the hour and relies on Init for its minutes and smaller
            // units.
            if (d % 6 != 0) continue;
            day.mask = 0x3;
            day.tms.hour = 8;
            day.tme.hour = 18;
            day.tme.minute = 30;
            day.tme.second = 59;
            day.tme.millisecond = 999;
        }
        // The XOR gives every word its own pattern: word 0 is 0x0FF00FF0 and word 1 is 0x0EF10EF1.
        // Words stored in the wrong order would therefore be noticed.
        for (u32 w = 0; w < r.Area.num; ++w) r.Area.mask[w] = 0x0FF00FF0u ^ (w * 0x01010101u);
        ZEBEVT_HANDLER& h = r.Handler;
        h.Enable = 0x11;
        h.Delay = 10;
        h.DelayAlarm = 5;
        h.DelayRecord = 30;
        h.BeepTime = 3;
        h.Output.mask[0] = 0x5;
        h.Record.mask[0] = 0xFFFF;
        h.Tour.mask[0] = 0x00FF;
        h.Snapshot.mask[0] = 0x0F0F;
        // The first four values are 65536 to 65539, too large for 16 bits, and the rest are zero.
        // The loop goes by PTZ.num, so it stays inside the block that Init sized.
        for (u32 i = 0; i < h.PTZ.num; ++i) h.PTZ.val[i] = i < 4 ? 0x10000u + i : 0;
    }

    static void Lib(Json::Value& json, Rec* rec, int mode) { IZEBConfigEventMotion::Exchange(json, rec, mode, nullptr); }

    // -------------------------------------------------- the packed schedule

    static void Put16(unsigned char* p, u16 v) {
        // The low byte goes first, by shifts and not by copying memory, so the image is the same
        // on any host: 999, which is 0x03E7, becomes E7 03.
        p[0] = static_cast<unsigned char>(v);
        p[1] = static_cast<unsigned char>(v >> 8);
    }
    static void Put32(unsigned char* p, u32 v) {
        for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
    }
    static u16 Get16(const unsigned char* p) { return static_cast<u16>(p[0] | (p[1] << 8)); }
    static u32 Get32(const unsigned char* p) {
        // Every byte is widened to u32 before its shift. Left as an int, a top byte of 0x80 or
        // more shifted by 24 would reach the sign bit.
        return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24);
    }
    // A time takes eight bytes: milliseconds in 0 and 1, second in 2, minute in 3 and hour in 4 to
    // 7. The sample's end time 18:30:59.999 packs to E7 03 3B 1E 12 00 00 00.
    static void PackTime(unsigned char* p, const JXTIME_HMS& t) {
        Put16(p, t.millisecond);
        p[2] = t.second;
        p[3] = t.minute;
        Put32(p + 4, t.hour);
    }
    // Mirrors PackTime byte for byte; moving a field in one means moving it in the other.
    static void UnpackTime(const unsigned char* p, JXTIME_HMS& t) {
        t.millisecond = Get16(p);
        t.second = p[2];
        t.minute = p[3];
        t.hour = Get32(p + 4);
    }
    // An entry fills 20 bytes: the mask at 0, the start time at 4 and the end time at 12. The
    // stride must equal that, or entries would overlap or leave unset bytes in the image. Packing
    // field by field keeps padding in the structs out of the result.
    static void Pack(unsigned char* out, const ZEBCFG_SCHEDAY* days) {
        for (unsigned i = 0; i < kDays; ++i, out += ZEBCFG_SCHEDAY_PACKED) {
            Put32(out, days[i].mask);
            PackTime(out + 4, days[i].tms);
            PackTime(out + 12, days[i].tme);
        }
    }
    static void Unpack(const unsigned char* in, ZEBCFG_SCHEDAY* days) {
        for (unsigned i = 0; i < kDays; ++i, in += ZEBCFG_SCHEDAY_PACKED) {
            days[i].mask = Get32(in);
            UnpackTime(in + 4, days[i].tms);
            UnpackTime(in + 12, days[i].tme);
        }
    }

    // The schedule travels as one Base64 text over the whole image. The caller passes the object
    // "Sche" and the text goes into a member of that same name, so the JSON nests "Sche" inside
    // "Sche".
    static void WriteSche(Json::Value& j, const ZEBCFG_SCHEDAY* days) {
        unsigned char image[kDays * ZEBCFG_SCHEDAY_PACKED];
        Pack(image, days);
        char* text = nullptr;
        unsigned length = 0;
        JXBASE64Encode(&text, &length, image, sizeof image);
        hand::PutText(j, "Sche", text);
        // The encoder hands over the buffer, so it is released here, after PutText has used it.
        // Had text stayed null, free would do nothing.
        std::free(text);
    }

    // The text is decoded over the packed image of the current segments.
    static void ReadSche(Json::Value& j, ZEBCFG_SCHEDAY* days) {
        Json::Value* m = hand::Find(j, "Sche");
        // A missing member leaves the schedule as it was; no default is applied, unlike for the
        // numbers.
        if (m == nullptr) return;
        if (m->isString()) {
            unsigned char image[kDays * ZEBCFG_SCHEDAY_PACKED];
            // Packing the current entries first gives a short text something to fall back on.
            // Eight Base64 characters carry six bytes, which replace the first mask and the
            // milliseconds of the first start time; the remaining bytes unpack to what was there
            // before.
            Pack(image, days);
            // Unpacking waits for a positive result, so when nothing was decoded the record keeps
            // its entries, whatever happened to the local image.
            if (hand::Base64Decode(image, sizeof image, m->asCString()) > 0) Unpack(image, days);
        } else if (m->isNull()) {
            // Null is taken out of the JSON, while a number or another wrong type is ignored and
            // stays. The pointer m no longer refers to a live value after this call and must not
            // be used again.
            j.removeMember("Sche");
        }
    }

    // -------------------------------------------------- masks and arrays

    static void WriteWords(Json::Value& j, const char* member, u32 num, const u32* words) {
        // The count is written even when it is zero; the list is then left out, and so it is when
        // there are no words to point to.
        hand::PutUInt(j, "num", num);
        if (num == 0 || words == nullptr) return;
        Json::Value& list = hand::Arr(j, member);
        for (u32 i = 0; i < num; ++i) hand::Array(list)[i] = Json::Value(words[i]);
    }

    // "num" sizes the block (a mask by words, an array by values), then each
    // word or value is read by index.
    template <class Block>
    static void ReadWords(Json::Value& j, Block& block, u32* Block::*words, const char* member, u32 defaultCount,
                          int (*init)(Block*, u32), u32 unitsPerWord) {
        // A missing "num" takes the caller's default, 4 words for a mask and 0 values for an
        // array. The limit of 32768 bounds the block that a JSON number can ask for and keeps the
        // product below, at most 1048576 bits, well inside u32.
        const u32 n = hand::GetU32(j, "num", 0, 32768, defaultCount);
        // The block is re-made only when the count changes. The init functions count in their own
        // units: 4 mask words are requested as 128 bits, 16 array values as 16.
        if (n != block.num) init(&block, n * unitsPerWord);
        if (block.num == 0 || block.*words == nullptr) return;
        Json::Value& list = hand::Arr(j, member);
        // Runs to block.num and not to n, so the loop follows the size the block really has after
        // init. An element that can't be read gets the default 0, so no old word survives.
        for (u32 i = 0; i < block.num; ++i) (block.*words)[i] = hand::GetUIntAt(list, i, 0);
    }

    static void ReadMask(Json::Value& j, JXMASK& m) { ReadWords(j, m, &JXMASK::mask, "mask", 4, JXMASK_Init, 32); }
    static void ReadArray(Json::Value& j, JXARRAY_UINT& a) {
        ReadWords(j, a, &JXARRAY_UINT::val, "val", 0, JXARRAY_UINT_Init, 1);
    }

    // -------------------------------------------------- the handler

    static void Drop(Json::Value& j, const char* key) {
        // The type is checked because JsonCpp's removeMember expects an object and raises an error
        // on, say, a number or a string.
        if (hand::Object(j).isObject()) j.removeMember(key);
    }

    static void WriteHandler(Json::Value& j, const ZEBEVT_HANDLER& h) {
        hand::PutUInt(j, "Enable", h.Enable);
        hand::PutInt(j, "Outnum", h.Outnum);
        hand::PutInt(j, "Channum", h.Channum);
        hand::PutInt(j, "Delay", h.Delay);
        hand::PutInt(j, "DelayAlarm", h.DelayAlarm);
        hand::PutInt(j, "DelayRecord", h.DelayRecord);
        hand::PutInt(j, "BeepTime", h.BeepTime);
        // With no outputs the member is removed and not just skipped, so a value already holding
        // "Output" from an earlier write doesn't keep a stale mask. The four channel members below
        // are treated the same way under Channum.
        if (h.Outnum != 0)
            WriteWords(hand::Obj(j, "Output"), "mask", h.Output.num, h.Output.mask);
        else
            Drop(j, "Output");
        if (h.Channum != 0) {
            WriteWords(hand::Obj(j, "Record"), "mask", h.Record.num, h.Record.mask);
            WriteWords(hand::Obj(j, "Tour"), "mask", h.Tour.num, h.Tour.mask);
            WriteWords(hand::Obj(j, "Snapshot"), "mask", h.Snapshot.num, h.Snapshot.mask);
            WriteWords(hand::Obj(j, "PTZ"), "val", h.PTZ.num, h.PTZ.val);
        } else {
            Drop(j, "Record");
            Drop(j, "Tour");
            Drop(j, "Snapshot");
            Drop(j, "PTZ");
        }
    }

    // The counts read from the JSON re-size their members before these are read.
    static void ReadHandler(Json::Value& j, ZEBEVT_HANDLER& h) {
        h.Enable = hand::GetU32(j, "Enable", 0, 0xFFFFFFFFu, 0);
        // Both counts go into locals first, because the record still holds the old ones and the
        // comparison decides whether the blocks are sized anew.
        const u16 outnum = hand::GetNarrow<u16>(j, "Outnum", 0, 255, 0);
        const u16 channum = hand::GetNarrow<u16>(j, "Channum", 0, 65535, 0);
        h.Delay = hand::GetNarrow<u16>(j, "Delay", 0, 600, 0);
        h.DelayAlarm = hand::GetNarrow<u16>(j, "DelayAlarm", 0, 300, 0);
        h.DelayRecord = hand::GetNarrow<u16>(j, "DelayRecord", 0, 300, 0);
        h.BeepTime = hand::GetNarrow<u16>(j, "BeepTime", 0, 10, 0);
        // Here the mask is sized in bits, one per output. ReadMask may size it once more, in
        // words, if "num" in the JSON says otherwise: with "num" missing it asks for 4 words,
        // however few outputs there are.
        if (outnum != h.Outnum) {
            JXMASK_Init(&h.Output, outnum);
            h.Outnum = outnum;
        }
        if (h.Outnum != 0)
            ReadMask(hand::Obj(j, "Output"), h.Output);
        else
            Drop(j, "Output");
        // The three masks and the PTZ array share one channel count, so they are re-made together
        // before Channum takes the new value. Updating Channum without them would leave the blocks
        // at the old size.
        if (channum != h.Channum) {
            JXMASK_Init(&h.Record, channum);
            JXMASK_Init(&h.Tour, channum);
            JXMASK_Init(&h.Snapshot, channum);
            JXARRAY_UINT_Init(&h.PTZ, channum);
            h.Channum = channum;
        }
        // Tests the count just stored, not the one the record came with. With zero channels the
        // four members are removed from the JSON even though this is a read, and the JSON after
        // reading is part of what is compared.
        if (h.Channum != 0) {
            ReadMask(hand::Obj(j, "Record"), h.Record);
            ReadMask(hand::Obj(j, "Tour"), h.Tour);
            ReadMask(hand::Obj(j, "Snapshot"), h.Snapshot);
            ReadArray(hand::Obj(j, "PTZ"), h.PTZ);
        } else {
            Drop(j, "Record");
            Drop(j, "Tour");
            Drop(j, "Snapshot");
            Drop(j, "PTZ");
        }
    }

    // -------------------------------------------------- the record

    static void Write(Json::Value& j, const Rec& r) {
        hand::PutInt(j, "Enable", r.Enable);
        hand::PutInt(j, "Sensitivity", r.Sensitivity);
        hand::PutInt(j, "Interval", r.Interval);
        // Sche, Area and Handler each get an object of their own. Enable therefore exists twice
        // without a clash, once in the record and once inside Handler.
        WriteSche(hand::Obj(j, "Sche"), r.Sche);
        WriteWords(hand::Obj(j, "Area"), "mask", r.Area.num, r.Area.mask);
        WriteHandler(hand::Obj(j, "Handler"), r.Handler);
    }

    static void Read(Json::Value& j, Rec& r) {
        r.Enable = hand::GetNarrow<u8>(j, "Enable", 0, 1, 0);
        // The range starts at 1, so zero is not accepted as a level, and a missing member gives 3,
        // which differs from the sample's 4.
        r.Sensitivity = hand::GetNarrow<u8>(j, "Sensitivity", 1, 6, 3);
        r.Interval = hand::GetNarrow<u16>(j, "Interval", 0, 600, 0);
        ReadSche(hand::Obj(j, "Sche"), r.Sche);
        // Area has no count in the record to size it beforehand, unlike the masks of the handler,
        // so its "num" alone decides how many words it gets.
        ReadMask(hand::Obj(j, "Area"), r.Area);
        ReadHandler(hand::Obj(j, "Handler"), r.Handler);
    }

    static bool Copy(Rec* dst, const Rec* src) { return ZEBEVT_MOTION_Copy(dst, src); }
    static bool Equals(const Rec* a, const Rec* b) { return ZEBEVT_MOTION_Equals(a, b); }
    static bool Clear(Rec* rec) { return ZEBEVT_MOTION_Clear(rec); }
};

}  // namespace cases

#endif  // ZEB_BENCH_CASES_H
