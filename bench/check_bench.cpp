// SPDX-License-Identifier: MIT
// The findings of zebcfg check at growing input sizes: the cost per byte
// must stay flat, as the hiding of URL secrets once grew with the square of
// a text's length.
//
//   CHECK/HideSecrets/<bytes>   hiding in a text of "a://b:c@" runs, all of it scanned
//   CHECK/UnknownText/<bytes>   CheckRecord of a ZEBCFG_SYS with one unknown
//                               text member of that many bytes full of "://"
//
// bench/compare sets the per-byte cost at 1 MiB beside that at 16 KiB.
#include <ZEBCatalog.h>

#include <string>
#include <vector>

#include "check.h"
#include "suite.h"

namespace {

std::string Urls(std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += "a://b:c@";
    text.resize(bytes);
    return text;
}

void HideSecrets(benchmark::State& state) {
    const std::string text = Urls(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(zebcheck::HideSecrets(text, text.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void UnknownText(benchmark::State& state) {
    Json::Value input(Json::objectValue);
    input["Unknown"] = Urls(static_cast<std::size_t>(state.range(0)));
    const IZEBCatalogEntry& sys = *IZEBCatalog::Find("ZEBCFG_SYS");
    std::vector<zebcheck::Finding> found;
    for (auto _ : state) {
        found.clear();
        zebcheck::CheckRecord(sys, input, found, nullptr);
        benchmark::DoNotOptimize(found.data());
    }
    if (found.size() != 1) state.SkipWithError("one finding expected");
}

}  // namespace

void bench::RegisterCheck() {
    bench::Add("CHECK/HideSecrets", HideSecrets)->Arg(16 << 10)->Arg(1 << 20);
    bench::Add("CHECK/UnknownText", UnknownText)->Arg(16 << 10)->Arg(1 << 20);
}
