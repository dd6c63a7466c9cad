// What reading a row as a device reads it changes or ignores.
#ifndef ZEBSTORE_FINDINGS_H
#define ZEBSTORE_FINDINGS_H

#include <json/value.h>

#include <cstddef>
#include <string>
#include <vector>

#include "ZEBCatalog.h"

namespace zebstore {

struct Finding {
    std::string pointer;  // JSON Pointer into the row, "/EthList/2/Mode"
    std::string path;     // readable path, "EthList[2].Mode"
    std::string kind;
    std::string message;
    Json::Value before, after;
    std::ptrdiff_t offset = -1;
};

bool CheckRecord(const IZEBCatalogEntry& entry, const Json::Value& input, std::vector<Finding>& out, std::string* error);
Json::Value ToJson(const Finding& finding);

}  // namespace zebstore

#endif  // ZEBSTORE_FINDINGS_H
