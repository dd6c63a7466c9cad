// SPDX-License-Identifier: MIT
#include <zebconfig/ZEBConfig.h>
#include <json/json.h>

#include <iostream>

int main() {
    IZEBConfigWorkday days;
    Json::Value json;
    // Reset comes before the write, so the printed JSON holds the default; a missing "Workday"
    // fails.
    days.Exchange(json, 3, nullptr);
    days.Exchange(json, 0, nullptr);
    std::cout << json.toStyledString();
    return json.isMember("Workday") ? 0 : 1;
}
