// SPDX-License-Identifier: MIT
// Registration helpers shared by the benchmark sources.
//
// Every benchmark is registered by name, "<subject>/<operation>/<side>",
// where <side> is "lib" for the library and "hand" for the same work written
// by hand. bench/compare pairs the two sides by name. Each benchmark reports
// the minimum over its repetitions as "<name>_min": the least disturbed run.
#ifndef ZEB_BENCH_SUITE_H
#define ZEB_BENCH_SUITE_H

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace bench {

inline double Least(const std::vector<double>& v) { return v.empty() ? 0.0 : *std::min_element(v.begin(), v.end()); }

inline benchmark::internal::Benchmark* Add(const std::string& name, std::function<void(benchmark::State&)> body) {
    return benchmark::RegisterBenchmark(name.c_str(), [body](benchmark::State& state) { body(state); })
        ->ComputeStatistics("min", Least);
}

// Each source registers its benchmarks from a function listed here; main
// calls them all before running.
void RegisterRecords();
void RegisterTables();
void RegisterCommands();
void RegisterStore();
void RegisterCheck();
// The program started again to measure one thing in a fresh process (the
// memory an attach takes): true when argv asked for it, having printed it.
bool RunChildMeasure(int argc, char** argv);

}  // namespace bench

#endif  // ZEB_BENCH_SUITE_H
