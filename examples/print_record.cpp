// SPDX-License-Identifier: MIT
// Prints the built-in defaults of a record as JSON: the smallest use of the
// library (reset a record, write it, print the JSON).
#include <ZEBConfig.h>
#include <json/json.h>

#include <iostream>

int main() {
    ZEBWORK_DAY* days = nullptr;
    if (!ZEBWORK_DAY_Alloc(&days)) return 1;
    Json::Value json;
    IZEBConfigWorkday::Exchange(json, days, 3, nullptr);  // reset to defaults
    days->Workday = 0x1F;                                   // Monday to Friday
    IZEBConfigWorkday::Exchange(json, days, 0, nullptr);  // write
    std::cout << json.toStyledString();
    ZEBWORK_DAY_Free(&days);
    return 0;
}
