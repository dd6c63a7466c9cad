// Exchange of representative records in each mode, beside the same write
// and read done by hand with JsonCpp.
//
//   <REC>/write/lib   write the sample into a new JSON object (and drop it)
//   <REC>/write/hand  the same by hand
//   <REC>/read/lib    read the sample's JSON into a record
//   <REC>/read/hand   the same by hand
//   <REC>/check/lib   validate the sample
//   <REC>/reset/lib   reset a record to its built-in defaults
#include <cstdio>
#include <string>
#include <vector>

#include "cases.h"
#include "suite.h"

namespace {

// A record of the case, released when it goes.
template <class C>
struct Held {
    typename C::Rec rec{};
    Held() = default;
    explicit Held(const typename C::Rec& from) { C::Copy(&rec, &from); }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    ~Held() { C::Clear(&rec); }
};

// A roughened copy of `json`: every member or element in turn, counted from
// `offset`, is kept, put out of range, made a text, made null, removed or
// made a fraction; objects and arrays that are kept are roughened inside.
void Roughen(Json::Value& json, unsigned& counter) {
    if (json.isObject()) {
        for (const std::string& key : json.getMemberNames()) {
            Json::Value& m = json[key];
            switch (counter++ % 6) {
                case 0: Roughen(m, counter); break;
                case 1: if (m.isNumeric()) m = (counter % 2) ? Json::Value(70000) : Json::Value(-1); break;
                case 2: m = Json::Value("7"); break;
                case 3: m = Json::Value(); break;
                case 4: json.removeMember(key); break;
                case 5: if (m.isNumeric()) m = Json::Value(7.9); else Roughen(m, counter); break;
            }
        }
    } else if (json.isArray()) {
        for (Json::ArrayIndex i = 0; i < json.size(); ++i) {
            Json::Value& e = json[i];
            switch (counter++ % 5) {
                case 0: Roughen(e, counter); break;
                case 1: if (e.isNumeric()) e = Json::Value(4294967295u); break;
                case 2: e = Json::Value(7); break;
                case 3: e = Json::Value(); break;
                case 4: if (e.isNumeric()) e = Json::Value(-7.9); else Roughen(e, counter); break;
            }
        }
    }
}

// Whether the hand side does what the library does; prints the first
// difference it finds.
template <class C>
bool Agrees() {
    Held<C> sample;
    C::Fill(sample.rec);

    Json::Value lib, hand;
    C::Lib(lib, &sample.rec, 0);
    C::Write(hand, sample.rec);
    if (!(lib == hand)) {
        std::fprintf(stderr, "%s: the hand write differs from the library's:\n%s\n%s\n", C::Name(),
                     lib.toStyledString().c_str(), hand.toStyledString().c_str());
        return false;
    }
    const Json::Value written = lib;
    for (unsigned offset = 0; offset < 12; ++offset) {
        Json::Value input = written;
        unsigned counter = offset;
        if (offset > 0) Roughen(input, counter);
        Json::Value libJson = input, handJson = input;
        Held<C> byLib(sample.rec), byHand(sample.rec);
        C::Lib(libJson, &byLib.rec, 1);
        C::Read(handJson, byHand.rec);
        if (!C::Equals(&byLib.rec, &byHand.rec) || !(libJson == handJson)) {
            Json::Value a, b;
            C::Lib(a, &byLib.rec, 0);
            C::Lib(b, &byHand.rec, 0);
            std::fprintf(stderr, "%s: the hand read differs from the library's (roughening %u):\n"
                         "input %s\nlibrary JSON %s\nhand JSON %s\nlibrary record %s\nhand record %s\n",
                         C::Name(), offset, input.toStyledString().c_str(), libJson.toStyledString().c_str(),
                         handJson.toStyledString().c_str(), a.toStyledString().c_str(), b.toStyledString().c_str());
            return false;
        }
    }
    return true;
}

template <class C>
void WriteLib(benchmark::State& state) {
    Held<C> sample;
    C::Fill(sample.rec);
    for (auto _ : state) {
        Json::Value json;
        C::Lib(json, &sample.rec, 0);
        benchmark::DoNotOptimize(json);
    }
}

template <class C>
void WriteHand(benchmark::State& state) {
    Held<C> sample;
    C::Fill(sample.rec);
    for (auto _ : state) {
        Json::Value json;
        C::Write(json, sample.rec);
        benchmark::DoNotOptimize(json);
    }
}

// Reading the sample's own JSON changes neither the JSON nor (after the
// first round) the record, so every round does the same work.
template <class C>
void ReadLib(benchmark::State& state) {
    Held<C> sample;
    C::Fill(sample.rec);
    Json::Value json;
    C::Lib(json, &sample.rec, 0);
    Held<C> rec;
    for (auto _ : state) {
        C::Lib(json, &rec.rec, 1);
        benchmark::DoNotOptimize(rec.rec);
    }
}

template <class C>
void ReadHand(benchmark::State& state) {
    Held<C> sample;
    C::Fill(sample.rec);
    Json::Value json;
    C::Write(json, sample.rec);
    Held<C> rec;
    for (auto _ : state) {
        C::Read(json, rec.rec);
        benchmark::DoNotOptimize(rec.rec);
    }
}

template <class C>
void CheckLib(benchmark::State& state) {
    Held<C> sample;
    C::Fill(sample.rec);
    Json::Value json;
    C::Lib(json, &sample.rec, 0);
    for (auto _ : state) {
        C::Lib(json, &sample.rec, 2);
        benchmark::DoNotOptimize(json);
    }
}

template <class C>
void ResetLib(benchmark::State& state) {
    Held<C> rec;
    Json::Value json;
    C::Lib(json, &rec.rec, 3);
    for (auto _ : state) {
        C::Lib(json, &rec.rec, 3);
        benchmark::DoNotOptimize(rec.rec);
    }
}

template <class C>
void Register() {
    const std::string name = C::Name();
    // The hand side must be the same work, or the comparison means nothing.
    const bool agrees = Agrees<C>();
    auto guarded = [agrees](void (*body)(benchmark::State&)) {
        return [agrees, body](benchmark::State& state) {
            if (!agrees) {
                state.SkipWithError("the hand side does not do what the library does");
                return;
            }
            body(state);
        };
    };
    bench::Add(name + "/write/lib", guarded(WriteLib<C>));
    bench::Add(name + "/write/hand", guarded(WriteHand<C>));
    bench::Add(name + "/read/lib", guarded(ReadLib<C>));
    bench::Add(name + "/read/hand", guarded(ReadHand<C>));
    bench::Add(name + "/check/lib", guarded(CheckLib<C>));
    bench::Add(name + "/reset/lib", guarded(ResetLib<C>));
}

}  // namespace

void bench::RegisterRecords() {
    Register<cases::Sys>();
    Register<cases::Network>();
    Register<cases::AbiStreamVideo>();
    Register<cases::Motion>();
}
