// SPDX-License-Identifier: MIT
// The benchmark program: registers every benchmark, then runs what the
// command line selects (the usual Google Benchmark flags).
#include "suite.h"

int main(int argc, char** argv) {
    if (bench::RunChildMeasure(argc, argv)) return 0;
    bench::RegisterRecords();
    bench::RegisterTables();
    bench::RegisterCommands();
    bench::RegisterStore();
    bench::RegisterCheck();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
