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

#include "hand.h"

namespace cases {

// ---------------------------------------------------------------- ZEBCFG_SYS

struct Sys {
    using Rec = ZEBCFG_SYS;
    static const char* Name() { return "SYS"; }

    static void Fill(Rec& r) {
        r.Video_stdmask = 3;
        r.Video_std = 1;
        r.RecFull = 1;
        r.date_spr = 2;
        r.date_fmt = 1;
        r.time_fmt = 1;
        r.Language = 12;
        r.Language_mask = 0x00000003FFFFFFFFull;
        r.time_zone = 17;
        r.startup_wizard = 1;
        r.auto_logout = 15;
        r.dst_enable = 1;
        r.device_num = 255;
        r.Flag = 0x80000001u;
        r.dst.Mode = 2;
        r.dst.Weeks = 1;
        r.dst.Weeke = 5;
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
        WriteDst(hand::Obj(j, "dst"), r.dst);
        WriteInfo(hand::Obj(j, "info"), r.info);
        hand::PutText(j, "hostname", r.hostname);
    }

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

    static void Read(Json::Value& j, Rec& r) {
        r.Video_stdmask = hand::GetNarrow<u8>(j, "Video_stdmask", 0, 255, 3);
        r.Video_std = hand::GetNarrow<u8>(j, "Video_std", 0, 7, 0);
        r.RecFull = hand::GetNarrow<u8>(j, "RecFull", 0, 3, 0);
        r.date_spr = hand::GetNarrow<u8>(j, "date_spr", 0, 2, 0);
        r.date_fmt = hand::GetNarrow<u8>(j, "date_fmt", 0, 2, 0);
        r.time_fmt = hand::GetNarrow<u8>(j, "time_fmt", 0, 1, 0);
        r.Language = hand::GetNarrow<u16>(j, "Language", 0, 63, 0);
        r.Language_mask = hand::GetU64(j, "Language_mask", 0xFFFFFFFFu);
        r.time_zone = hand::GetNarrow<u8>(j, "time_zone", 0, 32, 0);
        r.startup_wizard = hand::GetNarrow<u8>(j, "startup_wizard", 0, 1, 0);
        r.auto_logout = hand::GetNarrow<u8>(j, "auto_logout", 0, 60, 0);
        r.dst_enable = hand::GetNarrow<u8>(j, "dst_enable", 0, 1, 0);
        r.device_num = hand::GetU32(j, "device_num", 0, 0xFFFFFFFFu, 0);
        r.Flag = hand::GetU32(j, "Flag", 0, 0xFFFFFFFFu, 0);
        ReadDst(hand::Obj(j, "dst"), r.dst);
        ReadInfo(hand::Obj(j, "info"), r.info);
        hand::GetText(j, "hostname", r.hostname);
    }

    static bool Copy(Rec* dst, const Rec* src) { return ZEBCFG_SYS_Copy(dst, src); }
    static bool Equals(const Rec* a, const Rec* b) { return ZEBCFG_SYS_Equals(a, b); }
    static bool Clear(Rec* rec) { return ZEBCFG_SYS_Clear(rec); }
};

}  // namespace cases

#endif  // ZEB_BENCH_CASES_H
