// SPDX-License-Identifier: MIT
// The catalogue list: one line for every record with a JSON form. A record
// joins by its line here (and, for a new area, the include of its field
// lists); the line says where the record belongs (its task page, whether a
// device keeps it per channel, its plain name) and what it holds; everything
// else an entry knows comes from the record itself.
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
    // Nested<ZEBCFG_DEVURI> calls this in place of the general Build, so the difference holds for
    // the catalogue entry itself and wherever another record nests a device address.
    static void Build(Json::Value& out) {
        // Has to come first: Optional returns without effect on a schema that has no "required"
        // list yet.
        FieldSchema<ZEBCFG_DEVURI>(out);
        // Takes "uri" out of "required" but leaves its definition in "properties", so an address
        // that is written is still checked. Were it the only required name, the list would go
        // altogether and Nested would then admit null for the whole record. The looser "required"
        // matters to Schema only, since InputSchema drops every such list.
        schema::Optional(out, "uri");
    }
};

// An unusable stream URI is written as null, and "uri" is left out when no
// stream is usable.
template <>
struct Schema<ZEBCFG_CHANURI> {
    // Two levels change here: the record, which may lack its "uri" member, and the single element
    // of that array, which may be null.
    static void Build(Json::Value& out) {
        FieldSchema<ZEBCFG_CHANURI>(out);
        schema::Optional(out, "uri");
        // "items" is the schema of one element, so null is admitted in a slot, not in place of the
        // array: a type of "object" becomes ["object", "null"], and a type that is already a list
        // stays as it is. operator[] adds a member it does not find, so a path that no longer
        // matches the field list would leave a stray empty member instead of failing.
        schema::AllowNull(out["properties"]["uri"]["items"]);
    }
};

// The group's bit mask travels in the group's own object.
template <>
struct Schema<ZEBCFG_HDDGROUP> {
    // The visitor yields nothing for an embedded record, so the list's own members come first, the
    // mask's are added next, and only then are they relabelled.
    static void Build(Json::Value& out) {
        FieldSchema<ZEBCFG_HDDGROUP>(out);
        // Counted describes a whole object, of which Embed takes just the properties and the
        // required names. The count joins this record's "required" while the entries do not, as
        // Counted requires the count alone; the "mask" widget passed here stays behind with the
        // object that carried it.
        schema::Embed(out, schema::Counted(Record<JXMASK>::kForm, "mask"));
        // The 128 bits stand for the group's members: one grid of bits.
        Json::Value& mask = out["properties"]["mask"];
        // Replaces the "list" widget that Counted put on the entries, so it has to follow Embed,
        // which would write its own copy over it.
        mask["x-zeb-widget"] = "mask";
        mask["title"] = "Group bit mask";
        // Replaces the label "Count". "num" and "mask" have to be the member names in JXMASK's
        // form, or these lines would add new, half-empty members.
        out["properties"]["num"]["title"] = "Words of the group bit mask";
    }
};

// A count of 0 leaves out the members that it sizes.
template <>
struct Schema<ZEBEVT_HANDLER> {
    static void Build(Json::Value& out) {
        FieldSchema<ZEBEVT_HANDLER>(out);
        // Each pass rebuilds "required" without one name and keeps the rest in order: ["Output",
        // "Tour"] becomes ["Tour"] after the first pass, and the list is removed after the "Tour"
        // pass. Names are compared exactly, and one that is not listed changes nothing.
        for (const char* key : {"Output", "Record", "Tour", "Snapshot", "PTZ"}) schema::Optional(out, key);
    }
};

}  // namespace zeb

namespace {

// An entry's name is the spelling of its type, so renaming a type changes what Find accepts and
// the "$id" of its schemas. The macro supplies the comma after each entry. OpsOf takes the address
// of BuildSchema and so uses Schema<REC>, which is why the specialisations have to stand above
// this table. The table is a compile-time constant, ready before any static initialiser runs. Line
// order is the order of All, and Find returns the first match.
constexpr IZEBCatalogEntry kEntries[] = {
    // value records and day schedules
    ZEB_CATALOG(JXMASK, nullptr, zeb::kOnce, "Bit mask",
                "bit mask: a word count and the 32-bit words")
    ZEB_CATALOG(JXARRAY_UINT, nullptr, zeb::kOnce, "Number list",
                "array of unsigned 32-bit values with its count")
    ZEB_CATALOG(JXTIME_HMS, nullptr, zeb::kOnce, "Time of day",
                "time of day as [hour, minute, second, millisecond]")
    ZEB_CATALOG(ZEBCFG_SCHEDAY, nullptr, zeb::kOnce, "Schedule segment",
                "one segment of a day schedule: start, end and mask")
    ZEB_CATALOG(ZEBWORK_DAY, nullptr, zeb::kOnce, "Work days",
                "work days of the week, one bit a day from Monday")
    // system
    ZEB_CATALOG(ZEBINFO_SYS, "system", zeb::kOnce, "Device information",
                "device information: type, channels, ports, disks, name, model, version")
    ZEB_CATALOG(ZEBINFO_DST, "system", zeb::kOnce, "Daylight saving time",
                "daylight saving time rule: mode, start and end")
    ZEB_CATALOG(ZEBCFG_SYS, "system", zeb::kOnce, "System",
                "system configuration: video standard, formats, language, time zone, DST, host name")
    // streams and abilities
    ZEB_CATALOG(ZEBCFG_STREAM_VIDEO, nullptr, zeb::kOnce, "Video stream",
                "video stream settings: resolution, frame rate, bit rate, encoding")
    ZEB_CATALOG(ZEBCFG_STREAM_AUDIO, nullptr, zeb::kOnce, "Audio stream",
                "audio stream settings")
    ZEB_CATALOG(ZEBCFG_STREAM, "recording", zeb::kPerChannel, "Camera stream",
                "one stream: its video and audio settings")
    ZEB_CATALOG(ZEBINFO_RESOLUTION, nullptr, zeb::kOnce, "Resolution",
                "a width and a height")
    ZEB_CATALOG(ZEBINFO_RANGE, nullptr, zeb::kOnce, "Range",
                "a minimum and a maximum")
    ZEB_CATALOG(ZEBINFO_STREAM_AB_BITREATE, nullptr, zeb::kOnce, "Bit rate limits",
                "the low and high bit-rate limits of a stream")
    ZEB_CATALOG(ZEBABI_STREAM_VIDEO, "recording", zeb::kPerChannel, "Video encoding abilities",
                "video encoding abilities: tables of 32 resolutions with their limits")
    ZEB_CATALOG(ZEBCFG_ABI_ENCODE, "recording", zeb::kPerChannel, "Encoding abilities",
                "encoding abilities of a device")
    // events
    ZEB_CATALOG(ZEBEVT_HANDLER, "events", zeb::kOnce, "Event reaction",
                "reaction to an event: outputs, recording, tour, snapshots, PTZ, delays")
    ZEB_CATALOG(ZEBEVT_SCHEDULE, "events", zeb::kOnce, "Event arming schedule",
                "arming schedule of an event: 42 day schedules as Base64")
    ZEB_CATALOG(ZEBEVT_MOTION, "events", zeb::kPerChannel, "Motion detection",
                "motion detection: switch, sensitivity, schedule, area, reaction")
    ZEB_CATALOG(ZEBEVT_MASK, "events", zeb::kPerChannel, "Mask event",
                "mask event: switch, sensitivity, schedule, reaction")
    // recording and storage
    ZEB_CATALOG(ZEBCFG_RECSCHED, "recording", zeb::kPerChannel, "Recording schedule",
                "recording schedule: 42 day schedules as Base64")
    ZEB_CATALOG(ZEBCFG_RECCHAN, "storage", zeb::kPerChannel, "Recording channel storage",
                "storage bookkeeping of one recording channel: group, quotas, usage")
    ZEB_CATALOG(ZEBCFG_HDDGROUP, "storage", zeb::kOnce, "Disk group",
                "disk group: identifier, quota, disk mask and a 128-bit bit mask")
    ZEB_CATALOG(ZEBCFG_HDDPHY, "storage", zeb::kOnce, "Physical disk",
                "physical disk: slot, space and its URI")
    ZEB_CATALOG(ZEBCFG_HDD, "storage", zeb::kOnce, "Logical disk",
                "one logical disk")
    ZEB_CATALOG(ZEBCFG_STORAGE, "storage", zeb::kOnce, "Storage",
                "storage settings of the whole device")
    // network
    ZEB_CATALOG(ZEBCFG_ETH, "network", zeb::kOnce, "Ethernet interface",
                "one Ethernet interface: addresses, mask, gateway, link settings")
    ZEB_CATALOG(ZEBCFG_NETWORK, "network", zeb::kOnce, "Network",
                "wired network: the bond, two DNS servers and eight interfaces")
    ZEB_CATALOG(ZEBCFG_AUTHEN, "network", zeb::kOnce, "Authentication",
                "one set of authentication settings")
    ZEB_CATALOG(ZEBCFG_MODEM, "network", zeb::kOnce, "Mobile modem",
                "mobile modem")
    ZEB_CATALOG(ZEBCFG_WIFI, "network", zeb::kOnce, "Wireless LAN",
                "wireless LAN interface")
    ZEB_CATALOG(ZEBCFG_NETPORT, "ports", zeb::kOnce, "Service ports",
                "service ports of the recorder")
    ZEB_CATALOG(ZEBCFG_NTP, "system", zeb::kOnce, "Time server",
                "time server settings")
    ZEB_CATALOG(ZEBCFG_DDNS, "network", zeb::kOnce, "Dynamic DNS",
                "dynamic DNS settings")
    ZEB_CATALOG(ZEBCFG_EMAIL, "network", zeb::kOnce, "E-mail",
                "mail settings: server, account, sender, subject, three receivers")
    ZEB_CATALOG(ZEBCFG_FTP, "network", zeb::kOnce, "FTP upload",
                "file upload settings")
    ZEB_CATALOG(ZEBCFG_CLOUD, "network", zeb::kOnce, "Cloud service",
                "cloud service switch")
    ZEB_CATALOG(ZEBCFG_NETSCHE, "network", zeb::kOnce, "Network schedule",
                "network schedule: 14 day schedules as Base64")
    ZEB_CATALOG(ZEBCFG_IPFILTER, "network", zeb::kOnce, "Address filter",
                "address filter: 64 banned and 64 trusted addresses")
    ZEB_CATALOG(ZEBCFG_SNMP12, "network", zeb::kOnce, "SNMP v1/v2c",
                "SNMP v1/v2c settings")
    ZEB_CATALOG(ZEBCFG_SNMP3, "network", zeb::kOnce, "SNMP v3",
                "SNMP v3 settings with two authentication sets")
    ZEB_CATALOG(ZEBCFG_SNMP, "network", zeb::kOnce, "SNMP",
                "SNMP settings: v1/v2c and v3")
    ZEB_CATALOG(ZEBCFG_CSAPP, "network", zeb::kOnce, "Client service uploads",
                "what the recorder sends to a remote client service")
    ZEB_CATALOG(ZEBCFG_CSINFO, "network", zeb::kOnce, "Client service account",
                "the recorder's account at a remote client service")
    // on-screen display and URIs
    ZEB_CATALOG(ZEBINFO_OSD, "recording", zeb::kPerChannel, "On-screen display",
                "on-screen display of a channel: name, time and their formats")
    ZEB_CATALOG(ZEBCFG_OSD, "recording", zeb::kPerChannel, "On-screen titles",
                "on-screen display titles of a channel")
    ZEB_CATALOG(ZEBCFG_URI, nullptr, zeb::kOnce, "Media address",
                "one media address with its protocol and credentials")
    ZEB_CATALOG(ZEBCFG_DEVURI, nullptr, zeb::kOnce, "Device address",
                "address of a whole device with its channel count")
    ZEB_CATALOG(ZEBCFG_CHANURI, "recording", zeb::kPerChannel, "Camera addresses",
                "addresses of one channel: four streams and a snapshot")
};

}  // namespace

// `last` is one past the end, so last - first is the count. Callers get pointers into this one
// table, and IZEBCatalogRecord tells record types apart by comparing entry addresses, so a copy of
// an entry would not pass for the entry itself.
IZEBCatalog::Range IZEBCatalog::All() { return {std::begin(kEntries), std::end(kEntries)}; }
