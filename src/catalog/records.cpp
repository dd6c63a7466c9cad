// The catalogue list: one line for every record with a JSON form. A record
// joins by its line here (and, for a new area, the include of its field
// lists); everything else an entry knows comes from the record itself.
#include <iterator>

#include "catalog/entry.h"
#include "records/sys_config.h"
#include "records/sys_info.h"

namespace {

constexpr IZEBCatalogEntry kEntries[] = {
    ZEB_CATALOG(JXMASK,         "bit mask: a word count and the 32-bit words")
    ZEB_CATALOG(JXARRAY_UINT,   "array of unsigned 32-bit values with its count")
    ZEB_CATALOG(JXTIME_HMS,     "time of day as [hour, minute, second, millisecond]")
    ZEB_CATALOG(ZEBCFG_SCHEDAY, "one segment of a day schedule: start, end and mask")
    ZEB_CATALOG(ZEBWORK_DAY,    "work days of the week, one bit a day from Monday")
    ZEB_CATALOG(ZEBINFO_SYS,    "device information: type, channels, ports, disks, name, model, version")
    ZEB_CATALOG(ZEBINFO_DST,    "daylight saving time rule: mode, start and end")
    ZEB_CATALOG(ZEBCFG_SYS,     "system configuration: video standard, formats, language, time zone, DST, host name")
};

}  // namespace

IZEBCatalog::Range IZEBCatalog::All() { return {std::begin(kEntries), std::end(kEntries)}; }
