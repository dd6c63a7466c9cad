// SPDX-License-Identifier: MIT
// The rows of a large ZEBCFG_ETH table the benchmarks store and read: each
// row its own (index, name, address and mode differ).
#ifndef ZEB_BENCH_ETH_ROWS_H
#define ZEB_BENCH_ETH_ROWS_H

#include <json/value.h>

#include <string>

namespace bench {

inline Json::Value EthRows(int rows) {
    Json::Value json(Json::arrayValue);
    for (int i = 0; i < rows; ++i) {
        Json::Value& row = json[i];
        row["IDX"] = i % 256;
        row["Name"] = "eth" + std::to_string(i);
        row["IPv4"] = "10." + std::to_string(i / 65536) + "." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
        row["Mode"] = i % 12;
    }
    return json;
}

}  // namespace bench

#endif  // ZEB_BENCH_ETH_ROWS_H
