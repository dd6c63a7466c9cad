// SPDX-License-Identifier: MIT
// Exchange of representative records in each mode, beside the same write
// and read done by hand with JsonCpp.
//
//   <REC>/write/lib   write the sample into a new JSON object (and drop it)
//   <REC>/write/hand  the same by hand
//   <REC>/read/lib    read the sample's JSON into a record
//   <REC>/read/hand   the same by hand
//   <REC>/check/lib   validate the sample
//   <REC>/reset/lib   reset a record to its built-in defaults
#include <algorithm>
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

// ---------------------------------------------------------------- inputs for the agreement check

bool IsContainer(const Json::Value& v) { return v.isObject() || v.isArray(); }

// Stands for "remove the member" (an element becomes null instead).
const Json::Value& Removed() {
    static const Json::Value removed("\x01removed");
    return removed;
}

void Put(Json::Value& parent, const std::string& key, Json::Value& at, const Json::Value& to) {
    if (&to == &Removed())
        parent.removeMember(key);
    else
        at = to;
}

void PutAt(Json::Value& at, const Json::Value& to) { at = &to == &Removed() ? Json::Value() : to; }

// Every number, text and flag of `json` becomes `to` (or goes); objects and
// arrays stay and are gone through.
void EachLeaf(Json::Value& json, const Json::Value& to) {
    if (json.isObject()) {
        for (const std::string& key : json.getMemberNames()) {
            Json::Value& m = json[key];
            if (IsContainer(m))
                EachLeaf(m, to);
            else
                Put(json, key, m, to);
        }
    } else if (json.isArray()) {
        for (Json::Value& e : json) {
            if (IsContainer(e))
                EachLeaf(e, to);
            else
                PutAt(e, to);
        }
    }
}

// Every object or array `depth` levels down (1: members of `json`) becomes
// `to` (or goes).
void EachContainer(Json::Value& json, const Json::Value& to, int depth) {
    if (json.isObject()) {
        for (const std::string& key : json.getMemberNames()) {
            Json::Value& m = json[key];
            if (!IsContainer(m)) continue;
            if (depth == 1)
                Put(json, key, m, to);
            else
                EachContainer(m, to, depth - 1);
        }
    } else if (json.isArray()) {
        for (Json::Value& e : json) {
            if (!IsContainer(e)) continue;
            if (depth == 1)
                PutAt(e, to);
            else
                EachContainer(e, to, depth - 1);
        }
    }
}

// Every array `depth` levels down keeps only its first element.
void EachShortened(Json::Value& json, int depth) {
    if (!IsContainer(json)) return;
    for (Json::Value& e : json) {
        if (!IsContainer(e)) continue;
        if (depth == 1 && e.isArray())
            e.resize(1);
        else if (depth > 1)
            EachShortened(e, depth - 1);
    }
}

int Depth(const Json::Value& json) {
    int deepest = 0;
    if (IsContainer(json))
        for (const Json::Value& e : json) deepest = std::max(deepest, 1 + Depth(e));
    return deepest;
}

// A mixed roughening: member after member, counted from `counter`, is kept,
// put out of range, made a text, made null, removed or made a fraction.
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
        for (Json::Value& e : json) {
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

// The JSON a record was written to, and copies of it in which every number
// or text in turn takes each awkward value (beyond either end of a range,
// negative, a fraction, too large for any field, of the wrong type, null,
// missing), every nested object or array at each depth is replaced, removed
// or (an array) cut short, and a few mixed ones.
std::vector<Json::Value> Inputs(const Json::Value& written) {
    std::vector<Json::Value> inputs{written};
    const Json::Value leaves[] = {Json::Value(70000), Json::Value(-1),  Json::Value(0),   Json::Value(4294967295u),
                                  Json::Value(7.9),   Json::Value(-7.9), Json::Value(1e20), Json::Value("7"),
                                  Json::Value(""),    Json::Value(true), Json::Value()};
    for (const Json::Value& to : leaves) {
        inputs.push_back(written);
        EachLeaf(inputs.back(), to);
    }
    inputs.push_back(written);
    EachLeaf(inputs.back(), Removed());
    const Json::Value containers[] = {Json::Value(5), Json::Value("x"), Json::Value(), Json::Value(Json::arrayValue),
                                      Json::Value(Json::objectValue)};
    for (int depth = 1; depth <= Depth(written); ++depth) {
        for (const Json::Value& to : containers) {
            inputs.push_back(written);
            EachContainer(inputs.back(), to, depth);
        }
        inputs.push_back(written);
        EachContainer(inputs.back(), Removed(), depth);
        inputs.push_back(written);
        EachShortened(inputs.back(), depth);
    }
    for (unsigned offset = 1; offset < 12; ++offset) {
        inputs.push_back(written);
        unsigned counter = offset;
        Roughen(inputs.back(), counter);
    }
    return inputs;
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
    const std::vector<Json::Value> inputs = Inputs(lib);
    for (size_t n = 0; n < inputs.size(); ++n) {
        const Json::Value& input = inputs[n];
        Json::Value libJson = input, handJson = input;
        Held<C> byLib(sample.rec), byHand(sample.rec);
        C::Lib(libJson, &byLib.rec, 1);
        C::Read(handJson, byHand.rec);
        if (!C::Equals(&byLib.rec, &byHand.rec) || !(libJson == handJson)) {
            Json::Value a, b;
            C::Lib(a, &byLib.rec, 0);
            C::Lib(b, &byHand.rec, 0);
            std::fprintf(stderr, "%s: the hand read differs from the library's (input %zu):\n"
                         "input %s\nlibrary JSON %s\nhand JSON %s\nlibrary record %s\nhand record %s\n",
                         C::Name(), n, input.toStyledString().c_str(), libJson.toStyledString().c_str(),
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
