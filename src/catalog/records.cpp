// The catalogue list: one line for every record with a JSON form. A record
// joins by its line here (and, for a new area, the include of its field
// lists); everything else an entry knows comes from the record itself.
#include <iterator>

#include "catalog/entry.h"
#include "records/event_detect.h"
#include "records/event_handler.h"
#include "records/net_client.h"
#include "records/net_filter.h"
#include "records/net_service.h"
#include "records/net_upload.h"
#include "records/net_wired.h"
#include "records/net_wireless.h"
#include "records/osd.h"
#include "records/recording.h"
#include "records/storage.h"
#include "records/stream.h"
#include "records/stream_ability.h"
#include "records/sys_config.h"
#include "records/sys_info.h"
#include "records/uri.h"

// Records whose exchange writes more or less than their field list says:
// their schema states that difference and nothing else.
namespace zeb {

// An unusable device URI is left out.
template <>
struct Schema<ZEBCFG_DEVURI> {
    static void Build(Json::Value& out) {
        FieldSchema<ZEBCFG_DEVURI>(out);
        schema::Optional(out, "uri");
    }
};

// An unusable stream URI is written as null, and "uri" is left out when no
// stream is usable.
template <>
struct Schema<ZEBCFG_CHANURI> {
    static void Build(Json::Value& out) {
        FieldSchema<ZEBCFG_CHANURI>(out);
        schema::Optional(out, "uri");
        schema::AllowNull(out["properties"]["uri"]["items"]);
    }
};

// The group's bit mask travels in the group's own object.
template <>
struct Schema<ZEBCFG_HDDGROUP> {
    static void Build(Json::Value& out) {
        FieldSchema<ZEBCFG_HDDGROUP>(out);
        schema::Embed(out, schema::Counted(Record<JXMASK>::kForm));
    }
};

// A count of 0 leaves out the members that it sizes.
template <>
struct Schema<ZEBEVT_HANDLER> {
    static void Build(Json::Value& out) {
        FieldSchema<ZEBEVT_HANDLER>(out);
        for (const char* key : {"Output", "Record", "Tour", "Snapshot", "PTZ"}) schema::Optional(out, key);
    }
};

}  // namespace zeb

namespace {

constexpr IZEBCatalogEntry kEntries[] = {
    // value records and day schedules
    ZEB_CATALOG(JXMASK,                     "bit mask: a word count and the 32-bit words")
    ZEB_CATALOG(JXARRAY_UINT,               "array of unsigned 32-bit values with its count")
    ZEB_CATALOG(JXTIME_HMS,                 "time of day as [hour, minute, second, millisecond]")
    ZEB_CATALOG(ZEBCFG_SCHEDAY,             "one segment of a day schedule: start, end and mask")
    ZEB_CATALOG(ZEBWORK_DAY,                "work days of the week, one bit a day from Monday")
    // system
    ZEB_CATALOG(ZEBINFO_SYS,                "device information: type, channels, ports, disks, name, model, version")
    ZEB_CATALOG(ZEBINFO_DST,                "daylight saving time rule: mode, start and end")
    ZEB_CATALOG(ZEBCFG_SYS,                 "system configuration: video standard, formats, language, time zone, DST, host name")
    // streams and abilities
    ZEB_CATALOG(ZEBCFG_STREAM_VIDEO,        "video stream settings: resolution, frame rate, bit rate, encoding")
    ZEB_CATALOG(ZEBCFG_STREAM_AUDIO,        "audio stream settings")
    ZEB_CATALOG(ZEBCFG_STREAM,              "one stream: its video and audio settings")
    ZEB_CATALOG(ZEBINFO_RESOLUTION,         "a width and a height")
    ZEB_CATALOG(ZEBINFO_RANGE,              "a minimum and a maximum")
    ZEB_CATALOG(ZEBINFO_STREAM_AB_BITREATE, "the low and high bit-rate limits of a stream")
    ZEB_CATALOG(ZEBABI_STREAM_VIDEO,        "video encoding abilities: tables of 32 resolutions with their limits")
    ZEB_CATALOG(ZEBCFG_ABI_ENCODE,          "encoding abilities of a device")
    // events
    ZEB_CATALOG(ZEBEVT_HANDLER,             "reaction to an event: outputs, recording, tour, snapshots, PTZ, delays")
    ZEB_CATALOG(ZEBEVT_SCHEDULE,            "arming schedule of an event: 42 day schedules as Base64")
    ZEB_CATALOG(ZEBEVT_MOTION,              "motion detection: switch, sensitivity, schedule, area, reaction")
    ZEB_CATALOG(ZEBEVT_MASK,                "mask event: switch, sensitivity, schedule, reaction")
    // recording and storage
    ZEB_CATALOG(ZEBCFG_RECSCHED,            "recording schedule: 42 day schedules as Base64")
    ZEB_CATALOG(ZEBCFG_RECCHAN,             "storage bookkeeping of one recording channel: group, quotas, usage")
    ZEB_CATALOG(ZEBCFG_HDDGROUP,            "disk group: identifier, quota, disk mask and a 128-bit bit mask")
    ZEB_CATALOG(ZEBCFG_HDDPHY,              "physical disk: slot, space and its URI")
    ZEB_CATALOG(ZEBCFG_HDD,                 "one logical disk")
    ZEB_CATALOG(ZEBCFG_STORAGE,             "storage settings of the whole device")
    // network
    ZEB_CATALOG(ZEBCFG_ETH,                 "one Ethernet interface: addresses, mask, gateway, link settings")
    ZEB_CATALOG(ZEBCFG_NETWORK,             "wired network: the bond, two DNS servers and eight interfaces")
    ZEB_CATALOG(ZEBCFG_AUTHEN,              "one set of authentication settings")
    ZEB_CATALOG(ZEBCFG_MODEM,               "mobile modem")
    ZEB_CATALOG(ZEBCFG_WIFI,                "wireless LAN interface")
    ZEB_CATALOG(ZEBCFG_NETPORT,             "service ports of the recorder")
    ZEB_CATALOG(ZEBCFG_NTP,                 "time server settings")
    ZEB_CATALOG(ZEBCFG_DDNS,                "dynamic DNS settings")
    ZEB_CATALOG(ZEBCFG_EMAIL,               "mail settings: server, account, sender, subject, three receivers")
    ZEB_CATALOG(ZEBCFG_FTP,                 "file upload settings")
    ZEB_CATALOG(ZEBCFG_CLOUD,               "cloud service switch")
    ZEB_CATALOG(ZEBCFG_NETSCHE,             "network schedule: 14 day schedules as Base64")
    ZEB_CATALOG(ZEBCFG_IPFILTER,            "address filter: 64 banned and 64 trusted addresses")
    ZEB_CATALOG(ZEBCFG_SNMP12,              "SNMP v1/v2c settings")
    ZEB_CATALOG(ZEBCFG_SNMP3,               "SNMP v3 settings with two authentication sets")
    ZEB_CATALOG(ZEBCFG_SNMP,                "SNMP settings: v1/v2c and v3")
    ZEB_CATALOG(ZEBCFG_CSAPP,               "what the recorder sends to a remote client service")
    ZEB_CATALOG(ZEBCFG_CSINFO,              "the recorder's account at a remote client service")
    // on-screen display and URIs
    ZEB_CATALOG(ZEBINFO_OSD,                "on-screen display of a channel: name, time and their formats")
    ZEB_CATALOG(ZEBCFG_OSD,                 "on-screen display titles of a channel")
    ZEB_CATALOG(ZEBCFG_URI,                 "one media address with its protocol and credentials")
    ZEB_CATALOG(ZEBCFG_DEVURI,              "address of a whole device with its channel count")
    ZEB_CATALOG(ZEBCFG_CHANURI,             "addresses of one channel: four streams and a snapshot")
};

}  // namespace

IZEBCatalog::Range IZEBCatalog::All() { return {std::begin(kEntries), std::end(kEntries)}; }
