// SPDX-License-Identifier: MIT
// The lossless form: for every catalogue record, a record filled with random
// values (empty texts whose default is not empty among them) written in the
// lossless form and read onto a reset record gives the record back.
#include <gtest/gtest.h>

#include <string>

#include "ZEBConfig.h"
#include "random_json.h"
#include "support.h"

using zebtest::Compact;
using zebtest::Parse;

namespace {

// A reset record (with `def` when given) that has read `input`.
void ResetAndRead(IZEBCatalogRecord& rec, Json::Value input, const IZEBCatalogRecord* def) {
    Json::Value scratch;
    ASSERT_TRUE(rec.Exchange(scratch, 3, def));
    ASSERT_TRUE(rec.Exchange(input, 1, def));
}

// The round trip over `rounds` random records of `entry`; `withDefault`
// takes a random default record as well. Returns the rounds in which the
// plain written form would have lost something, so that a caller can tell
// the test has cases that matter.
int LosslessRoundTrips(const IZEBCatalogEntry& entry, bool withDefault, int rounds) {
    Json::Value schema;
    EXPECT_TRUE(entry.Schema(schema));
    // Mostly small counts; every eighth round reaches the far ends of the
    // ranges (the largest masks and arrays among them).
    const unsigned seed = static_cast<unsigned>(std::hash<std::string>()(entry.Name())) ^ (withDefault ? 0x5eedu : 0u);
    zebtest::RandomJson small(seed, true), wide(seed + 1);
    int plainLosses = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        zebtest::RandomJson& random = round % 8 == 0 ? wide : small;
        IZEBCatalogRecord def(entry);
        if (withDefault) ResetAndRead(def, random.From(schema), nullptr);
        const IZEBCatalogRecord* d = withDefault ? &def : nullptr;

        IZEBCatalogRecord rec(entry);
        const Json::Value input = random.From(schema);
        ResetAndRead(rec, input, d);

        Json::Value lossless;
        EXPECT_TRUE(rec.WriteLossless(lossless, d));
        IZEBCatalogRecord back(entry);
        ResetAndRead(back, lossless, d);
        EXPECT_TRUE(back.Equals(rec)) << "input " << Compact(input) << "\nlossless " << Compact(lossless);

        // Stable: the record read back writes the same lossless form.
        Json::Value again;
        EXPECT_TRUE(back.WriteLossless(again, d));
        EXPECT_EQ(Compact(lossless), Compact(again));

        Json::Value plain;
        EXPECT_TRUE(rec.Exchange(plain, 0, d));
        IZEBCatalogRecord plainBack(entry);
        ResetAndRead(plainBack, plain, d);
        if (!plainBack.Equals(rec)) ++plainLosses;
        if (::testing::Test::HasFailure()) break;
    }
    return plainLosses;
}

TEST(CatalogLossless, EveryRecordComesBackFromItsLosslessForm) {
    int plainLosses = 0;
    for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) {
        SCOPED_TRACE(entry.Name());
        for (const bool withDefault : {false, true}) {
            SCOPED_TRACE(withDefault ? "with a default record" : "built-in defaults");
            plainLosses += LosslessRoundTrips(entry, withDefault, 40);
        }
        if (HasFailure()) return;
    }
    EXPECT_GT(plainLosses, 0);  // the written form alone is not enough
}

// The lossless form is the written form plus "" where a text is empty and
// its default is not: nothing else changes.
TEST(CatalogLossless, AddsEmptyTextsWhereTheDefaultIsNot) {
    const IZEBCatalogEntry& network = *IZEBCatalog::Find("ZEBCFG_NETWORK");
    IZEBCatalogRecord rec(network);
    ResetAndRead(rec, Parse(R"({"PrimaryDNS": "", "BondName": "", "EthList": [{"Gateway": "", "MAC": ""}]})"),
                 nullptr);
    Json::Value plain, lossless;
    ASSERT_TRUE(rec.Exchange(plain, 0));
    ASSERT_TRUE(rec.WriteLossless(lossless));
    Json::Value expected = plain;
    expected["PrimaryDNS"] = "";
    expected["BondName"] = "";
    expected["EthList"][0]["Gateway"] = "";  // MAC's default is empty: left out as before
    EXPECT_EQ(Compact(expected), Compact(lossless));

    // With a default record, its texts are the defaults.
    IZEBCatalogRecord def(network);
    ResetAndRead(def, Parse(R"({"PrimaryDNS": "", "EthList": [{"MAC": "00:11:22:33:44:55"}]})"), nullptr);
    Json::Value withDef;
    ASSERT_TRUE(rec.WriteLossless(withDef, &def));
    EXPECT_FALSE(withDef.isMember("PrimaryDNS"));
    EXPECT_EQ("", withDef["EthList"][0]["MAC"].asString());

    // Text arrays: an element whose text is empty against a non-empty default.
    const IZEBCatalogEntry& mail = *IZEBCatalog::Find("ZEBCFG_EMAIL");
    IZEBCatalogRecord mailDef(mail), mailRec(mail);
    ResetAndRead(mailDef, Parse(R"({"Receivers": [null, {"receiver": "ops@example.org"}]})"), nullptr);
    ResetAndRead(mailRec, Parse(R"({"Receivers": [null, {"receiver": ""}]})"), &mailDef);
    Json::Value mailJson;
    ASSERT_TRUE(mailRec.WriteLossless(mailJson, &mailDef));
    EXPECT_EQ(R"([null,{"receiver":""},null])", Compact(mailJson["Receivers"]));

    // Refusals as for Exchange.
    IZEBCatalogRecord other(mail);
    EXPECT_FALSE(rec.WriteLossless(lossless, &other));
    EXPECT_FALSE(network.WriteLossless(lossless, nullptr));
}

// An unusable URI is left out of the written form; the lossless form keeps
// it when it holds more than a reset gives, and only then.
TEST(CatalogLossless, KeepsUnusableUrisThatHoldValues) {
    const IZEBCatalogEntry& dev = *IZEBCatalog::Find("ZEBCFG_DEVURI");
    IZEBCatalogRecord reset(dev);
    ResetAndRead(reset, Json::Value(), nullptr);
    Json::Value plainReset, losslessReset;
    ASSERT_TRUE(reset.Exchange(plainReset, 0));
    ASSERT_TRUE(reset.WriteLossless(losslessReset));
    EXPECT_EQ(Compact(plainReset), Compact(losslessReset));
    EXPECT_FALSE(losslessReset.isMember("uri"));

    IZEBCatalogRecord rec(dev);
    ResetAndRead(rec, Parse(R"({"uri": {"protocol": "", "uri": "rtsp://10.0.0.5:554/live", "username": "u"}})"),
                 nullptr);
    Json::Value lossless;
    ASSERT_TRUE(rec.WriteLossless(lossless));
    EXPECT_EQ(R"({"ID":0,"protocol":"","uri":"rtsp://10.0.0.5:554/live","username":"u"})",
              Compact(lossless["uri"]));

    const IZEBCatalogEntry& chan = *IZEBCatalog::Find("ZEBCFG_CHANURI");
    IZEBCatalogRecord streams(chan);
    ResetAndRead(streams,
                 Parse(R"({"uri": [{"uri": "rtsp://10.0.0.5:554/a"}, {"protocol": "nalo", "uri": "0.0.0.0"}, null, {}]})"),
                 nullptr);
    Json::Value written;
    ASSERT_TRUE(streams.WriteLossless(written));
    EXPECT_EQ(R"([{"ID":0,"protocol":"nalo","uri":"rtsp://10.0.0.5:554/a"},{"ID":0,"protocol":"nalo","uri":"0.0.0.0"},null,null])",
              Compact(written["uri"]));
}

}  // namespace
