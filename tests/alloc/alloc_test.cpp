// SPDX-License-Identifier: MIT
// Running out of memory at every allocation point of the operations that
// allocate: each reports the failure, leaks nothing, and leaves the records
// it was given whole (the source as it was, the destination a valid mix of
// its old fields and copied ones).
#include <gtest/gtest.h>

#include <cstring>
#include <exception>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "ZEBConfig.h"
#include "alloc/failing_alloc.h"
#include "records/event_detect.h"
#include "records/net_upload.h"
#include "records/net_wired.h"
#include "records/storage.h"
#include "records/sys_config.h"
#include "random_json.h"
#include "support.h"

namespace {

using zebtest::FailAllocation;
using zebtest::LiveBlocks;
using zebtest::StopFailing;

// Runs `op(k)` with allocation k failing, for k = 0, 1, ... until `op`
// makes no allocation fail; returns how many allocation points there were.
template <class Op>
int AtEveryAllocation(Op op) {
    for (int k = 0; k < 10000; ++k) {
        if (!op(k)) return k;
    }
    ADD_FAILURE() << "more than 10000 allocation points";
    return 0;
}

// ------------------------------------------------------------------ a copy is old or new, field by field

template <class S, class = void>
struct HasFields : std::false_type {};
struct FieldProbe;
template <class S>
struct HasFields<S, std::void_t<decltype(zeb::Record<S>::template Fields<FieldProbe>)>> : std::true_type {};

// Checks that every field of `dst` equals the same field of `before` or of
// `src`; nested records with a field list are checked field by field.
template <class R>
struct MixVisitor {
    const R& dst;
    const R& before;
    const R& src;
    std::string path;
    std::vector<std::string>* bad;

    template <class T>
    void Field(const char* key, const T& d, const T& b, const T& s) {
        if (!(d == b) && !(d == s)) bad->push_back(path + (key ? key : "?"));
    }
    void Text(const char* key, const char* d, const char* b, const char* s) {
        if (!CJXString::IsEqual(d, b) && !CJXString::IsEqual(d, s)) bad->push_back(path + (key ? key : "?"));
    }
    template <class S>
    void Nested(const char* key, const S& d, const S& b, const S& s) {
        if constexpr (HasFields<S>::value) {
            MixVisitor<S> inner{d, b, s, path + (key ? key : "?") + ".", bad};
            zeb::Record<S>::Fields(inner);
        } else if (!zeb::Record<S>::Equals(&d, &b) && !zeb::Record<S>::Equals(&d, &s)) {
            bad->push_back(path + (key ? key : "?"));
        }
    }

    template <class T, class... Range>
    void num(const char* key, T R::*f, Range...) { Field(key, dst.*f, before.*f, src.*f); }
    void wide(const char* key, u64 R::*f, u64, const char*) { Field(key, dst.*f, before.*f, src.*f); }
    void text(const char* key, char* R::*f, const char*, const char*) { Text(key, dst.*f, before.*f, src.*f); }
    void hidden(char* R::*f) { Text("(hidden)", dst.*f, before.*f, src.*f); }
    template <class T>
    void hidden(T R::*f) { Field("(hidden)", dst.*f, before.*f, src.*f); }
    template <class S>
    void object(const char* key, S R::*f, const char*) { Nested(key, dst.*f, before.*f, src.*f); }
    template <class S>
    void array(const char* key, S R::*f, const char*) { Nested(key, dst.*f, before.*f, src.*f); }
    template <class S, std::size_t N>
    void objects(const char* key, S (R::*f)[N], const char*) {
        for (std::size_t i = 0; i < N; ++i) Nested(key, (dst.*f)[i], (before.*f)[i], (src.*f)[i]);
    }
    template <class T, std::size_t N, class... Item>
    void keyed(const char* key, T (R::*f)[N], Item...) {
        for (std::size_t i = 0; i < N; ++i) Field(key, (dst.*f)[i], (before.*f)[i], (src.*f)[i]);
    }
    template <class S, std::size_t N>
    void sche(const char* key, S (R::*f)[N], const char*) { objects(key, f, nullptr); }
    template <std::size_t N>
    void textObjects(const char* key, char* (R::*f)[N], const char*, const char*, const char*) {
        for (std::size_t i = 0; i < N; ++i) Text(key, (dst.*f)[i], (before.*f)[i], (src.*f)[i]);
    }
    template <class S>
    void embedded(S R::*f) { Nested("(embedded)", dst.*f, before.*f, src.*f); }
    template <class S, std::size_t N>
    void scheIn(const char* key, const char*, S (R::*f)[N], const char*) { objects(key, f, nullptr); }
};

template <class R>
std::vector<std::string> NeitherOldNorNew(const R& dst, const R& before, const R& src) {
    std::vector<std::string> bad;
    MixVisitor<R> v{dst, before, src, "", &bad};
    zeb::Record<R>::Fields(v);
    return bad;
}

// ------------------------------------------------------------------ records to copy

// A record read from `text`, owned.
template <class R>
struct Filled {
    explicit Filled(const char* text) {
        Json::Value json = zebtest::Parse(text);
        zeb::Record<R>::Exchange(json, &rec, 1, nullptr);
    }
    Filled(const Filled& other) { zeb::Record<R>::Copy(&rec, &other.rec); }
    ~Filled() { zeb::Record<R>::Clear(&rec); }
    R rec{};
};

const char kSysA[] =
    R"({"hostname":"recorder-a","Language":3,"dst":{"Mode":2,"Times":[5,1]},)"
    R"("info":{"Name":"front door","Model":"NV-16","Version":"4.2.1","SN":"A0001","Cloud":"c-a"}})";
const char kSysB[] = R"({"hostname":"recorder-b","info":{"Name":"yard","Model":"NV-8","SN":"B0002"}})";

const char kMailA[] =
    R"({"SMTP":"smtp.example.org","UserName":"ops","Password":"pw-a","Sender":"rec@example.org","Titie":"Alarm",)"
    R"("Receivers":[{"receiver":"a@example.org"},{"receiver":"b@example.org"},{"receiver":"c@example.org"}]})";
const char kMailB[] = R"({"SMTP":"mail.local","Receivers":[{"receiver":"x@local"}]})";

// _Copy of `src` over a record read from `over` fails at every allocation
// point (that allocation alone, or it and every one after it) with false,
// leaves the source as it was, gives a destination that mixes old and
// copied fields, and leaks nothing.
template <class R>
void CopyFailsCleanly(const char* srcText, const char* overText) {
    const Filled<R> src(srcText), srcBefore(srcText);
    for (const bool persistent : {false, true}) {
        const int points = AtEveryAllocation([&](int k) {
            const long live = LiveBlocks();
            bool failed;
            {
                Filled<R> dst(overText);
                const Filled<R> dstBefore(dst);
                FailAllocation(k, persistent);
                const bool ok = zeb::Record<R>::Copy(&dst.rec, &src.rec);
                failed = StopFailing();
                EXPECT_EQ(ok, !failed) << "allocation " << k;
                EXPECT_TRUE(zeb::Record<R>::Equals(&src.rec, &srcBefore.rec)) << "allocation " << k;
                EXPECT_EQ(NeitherOldNorNew(dst.rec, dstBefore.rec, src.rec), std::vector<std::string>())
                    << "allocation " << k;
                if (!failed) {
                    EXPECT_TRUE(zeb::Record<R>::Equals(&dst.rec, &src.rec));
                }
            }
            EXPECT_EQ(LiveBlocks(), live) << "allocation " << k << (persistent ? " on" : "");
            return failed;
        });
        EXPECT_GT(points, 3);
    }
}

TEST(AllocFailure, AllocReportsFailureAndLeavesNull) {
    ZEBCFG_SYS* sys = reinterpret_cast<ZEBCFG_SYS*>(1);
    ZEBCFG_EMAIL* mail = reinterpret_cast<ZEBCFG_EMAIL*>(1);
    const long live = LiveBlocks();
    FailAllocation(0);
    EXPECT_FALSE(ZEBCFG_SYS_Alloc(&sys));
    FailAllocation(0);
    EXPECT_FALSE(ZEBCFG_EMAIL_Alloc(&mail));
    StopFailing();
    EXPECT_EQ(sys, nullptr);
    EXPECT_EQ(mail, nullptr);
    EXPECT_EQ(LiveBlocks(), live);
}

// Eight interfaces with texts of their own, besides the bond's.
const char kNetA[] =
    R"({"BondName":"bond0","BondIPv4":"10.0.0.9","PrimaryDNS":"10.0.0.1","SencondartDNS":"8.8.8.8",)"
    R"("EthList":[{"IPv4":"10.0.0.10","Gateway":"10.0.0.1","Submask":"255.0.0.0"},{"IPv4":"10.0.0.11"},{},)"
    R"({"Gateway":"10.0.3.1"},{},{},{},{"IPv4":"10.0.7.10","Submask":"255.255.0.0"}]})";
const char kNetB[] = R"({"BondName":"bond1","EthList":[{"IPv4":"172.16.0.2"}]})";

// Masks in the motion event and in its handler: area, outputs, channels, PTZ.
const char kMotionA[] =
    R"({"Enable":1,"Area":{"num":13,"mask":[1,2,3,4,5,6,7,8,9,10,11,12,13]},)"
    R"("Handler":{"Outnum":40,"Channum":70,"Output":{"num":2,"mask":[5,6]},"Record":{"num":3,"mask":[1,0,1]},)"
    R"("Tour":{"num":3},"Snapshot":{"num":3},"PTZ":{"num":70,"val":[9,8,7]}}})";
const char kMotionB[] = R"({"Area":{"num":2,"mask":[1,1]},"Handler":{"Outnum":4,"Channum":4}})";

TEST(AllocFailure, CopiesOfRecordsWithNestedHeapMembers) {
    CopyFailsCleanly<ZEBCFG_SYS>(kSysA, kSysB);  // texts in a nested record, old texts released
    CopyFailsCleanly<ZEBCFG_SYS>(kSysA, "{}");   // onto an empty record
    CopyFailsCleanly<ZEBCFG_EMAIL>(kMailA, kMailB);
    CopyFailsCleanly<ZEBCFG_NETWORK>(kNetA, kNetB);
    CopyFailsCleanly<ZEBEVT_MOTION>(kMotionA, kMotionB);
}

// The functions that size a record's masks either size them all or report
// failure and leave the record as its _Clear does, holding nothing: never a
// record whose counts promise more than its masks hold.
TEST(AllocFailure, InitsReportFailureAndLeaveAClearedRecord) {
    ZEBEVT_HANDLER handlerCleared{};
    ZEBEVT_MOTION motionCleared{};
    ZEBEVT_MOTION_Clear(&motionCleared);
    ZEBEVT_MASK maskCleared{};

    const int handlerPoints = AtEveryAllocation([&](int k) {
        const long live = LiveBlocks();
        ZEBEVT_HANDLER h{};
        ZEBEVT_HANDLER_Init(&h, 8, 8);  // masks of its own, to be replaced
        FailAllocation(k);
        const bool ok = ZEBEVT_HANDLER_Init(&h, 40, 70);
        const bool failed = StopFailing();
        EXPECT_EQ(ok, !failed) << k;
        if (ok) {
            EXPECT_EQ(h.Output.num, 2u);
            EXPECT_EQ(h.PTZ.num, 70u);
        } else {
            EXPECT_TRUE(ZEBEVT_HANDLER_Equals(&h, &handlerCleared)) << k;
        }
        ZEBEVT_HANDLER_Clear(&h);
        EXPECT_EQ(LiveBlocks(), live) << k;
        return failed;
    });
    EXPECT_EQ(handlerPoints, 5);

    const int motionPoints = AtEveryAllocation([&](int k) {
        const long live = LiveBlocks();
        ZEBEVT_MOTION m{};
        ZEBEVT_MASK e{};
        FailAllocation(k);
        const bool ok = ZEBEVT_MOTION_Init(&m, 4, 16);
        bool failed = StopFailing();
        EXPECT_EQ(ok, !failed) << k;
        if (!ok) {
            EXPECT_TRUE(ZEBEVT_MOTION_Equals(&m, &motionCleared)) << k;
        }
        FailAllocation(k);
        const bool maskOk = ZEBEVT_MASK_Init(&e, 4, 16);
        const bool maskFailed = StopFailing();
        EXPECT_EQ(maskOk, !maskFailed) << k;
        if (!maskOk) {
            EXPECT_TRUE(ZEBEVT_MASK_Equals(&e, &maskCleared)) << k;
        }
        ZEBEVT_MOTION_Clear(&m);
        ZEBEVT_MASK_Clear(&e);
        EXPECT_EQ(LiveBlocks(), live) << k;
        return failed || maskFailed;
    });
    EXPECT_EQ(motionPoints, 6);

    // A new disk group comes with room for 128 bits, or not at all.
    const int groupPoints = AtEveryAllocation([&](int k) {
        const long live = LiveBlocks();
        ZEBCFG_HDDGROUP* group = nullptr;
        FailAllocation(k);
        const bool ok = ZEBCFG_HDDGROUP_Alloc(&group);
        const bool failed = StopFailing();
        EXPECT_EQ(ok, !failed) << k;
        EXPECT_EQ(group != nullptr, ok) << k;
        if (ok) {
            EXPECT_EQ(group->BitMask.num, 4u);
        }
        ZEBCFG_HDDGROUP_Free(&group);
        EXPECT_EQ(LiveBlocks(), live) << k;
        return failed;
    });
    EXPECT_EQ(groupPoints, 2);
}

// Masks and arrays: Init and Copy either succeed or report failure and keep
// the block they had.
TEST(AllocFailure, MaskAndArrayKeepTheirWordsWhenInitOrCopyFails) {
    JXMASK mask{}, other{};
    JXARRAY_UINT array{}, source{};
    ASSERT_TRUE(JXMASK_Init(&mask, 64));
    mask.mask[1] = 0xA5;
    ASSERT_TRUE(JXMASK_Init(&other, 320));
    ASSERT_TRUE(JXARRAY_UINT_Init(&array, 3));
    array.val[2] = 9;
    ASSERT_TRUE(JXARRAY_UINT_Init(&source, 40));
    const JXMASK maskBefore = mask;
    const JXARRAY_UINT arrayBefore = array;
    const long live = LiveBlocks();

    FailAllocation(0);
    EXPECT_FALSE(JXMASK_Init(&mask, 1000));
    FailAllocation(0);
    EXPECT_FALSE(JXMASK_Copy(&mask, &other));
    FailAllocation(0);
    EXPECT_FALSE(JXARRAY_UINT_Init(&array, 1000));
    FailAllocation(0);
    EXPECT_FALSE(JXARRAY_UINT_Copy(&array, &source));
    StopFailing();

    EXPECT_EQ(LiveBlocks(), live);
    EXPECT_EQ(mask.num, maskBefore.num);
    EXPECT_EQ(mask.mask, maskBefore.mask);
    EXPECT_EQ(mask.mask[1], 0xA5u);
    EXPECT_EQ(array.num, arrayBefore.num);
    EXPECT_EQ(array.val, arrayBefore.val);
    EXPECT_EQ(array.val[2], 9u);
    JXMASK_Clear(&mask);
    JXMASK_Clear(&other);
    JXARRAY_UINT_Clear(&array);
    JXARRAY_UINT_Clear(&source);
}

// Setting a stream's URI at every allocation point: false exactly when a
// text could not be copied, each text then its old value or the new one, and
// nothing leaks.
TEST(AllocFailure, SetStreamUriReportsATextItCouldNotCopy) {
    const ZEBCFG_URI given{0, const_cast<char*>("rtsp"), const_cast<char*>("rtsp://10.0.0.9/live"),
                           const_cast<char*>("viewer"), const_cast<char*>("pw-new")};
    const int points = AtEveryAllocation([&](int k) {
        const long live = LiveBlocks();
        bool failed;
        {
            Filled<ZEBCFG_CHANURI> chan(
                R"({"uID":8,"uri":[{"protocol":"nalo","uri":"rtsp://10.0.0.1/a","username":"u","password":"p"}]})");
            Filled<ZEBCFG_CHANURI> before(chan);
            FailAllocation(k, false);
            const bool ok = ZEBCFG_CHANURI_SetStreamUri(&chan.rec, 0, &given);
            failed = StopFailing();
            EXPECT_EQ(!failed, ok) << "allocation " << k;
            const ZEBCFG_URI& now = chan.rec.uri[0];
            const ZEBCFG_URI& old = before.rec.uri[0];
            char* const ZEBCFG_URI::*texts[] = {&ZEBCFG_URI::protocol, &ZEBCFG_URI::uri, &ZEBCFG_URI::username,
                                                &ZEBCFG_URI::password};
            for (char* const ZEBCFG_URI::*t : texts) {
                EXPECT_TRUE(CJXString::IsEqual(now.*t, given.*t) || CJXString::IsEqual(now.*t, old.*t))
                    << "allocation " << k;
            }
        }
        EXPECT_EQ(LiveBlocks(), live) << "allocation " << k;
        return failed;
    });
    EXPECT_EQ(4, points);
}

// ------------------------------------------------------------------ exchanges

// A handler's counts size its masks and its PTZ array (a mask's own "num"
// may size it otherwise, which the inputs here do not do); other records
// have no such rule.
template <class R>
bool CountsMatchMembers(const R&) { return true; }
bool CountsMatchMembers(const ZEBEVT_HANDLER& h) {
    const u32 outWords = (h.Outnum + 31u) / 32u;
    const u32 chanWords = (h.Channum + 31u) / 32u;
    return h.Output.num == outWords && h.Record.num == chanWords && h.Tour.num == chanWords &&
           h.Snapshot.num == chanWords && h.PTZ.num == h.Channum;
}
bool CountsMatchMembers(const ZEBEVT_MOTION& m) { return CountsMatchMembers(m.Handler); }

// An exchange that runs out of memory (once, or for good) either finishes or throws (JsonCpp
// reports a failed allocation by an exception); either way nothing leaks and
// the record stays valid: when no allocation failed, it is what the same
// exchange gives with memory to spare.
template <class R>
void ExchangeFailsCleanly(const char* text, int mode) {
    const Json::Value input = zebtest::Parse(mode == 1 ? text : "{}");
    const char* const start = mode == 1 ? "{}" : text;
    Filled<R> expected(start);
    {
        Json::Value json = input;
        zeb::Record<R>::Exchange(json, &expected.rec, mode, nullptr);
    }
    for (const bool persistent : {false, true}) {
        AtEveryAllocation([&](int k) {
            const long live = LiveBlocks();
            bool failed;
            {
                Filled<R> rec(start);
                Json::Value json = input;
                FailAllocation(k, persistent);
                try {
                    zeb::Record<R>::Exchange(json, &rec.rec, mode, nullptr);
                } catch (const std::exception&) {
                    // out of memory inside JsonCpp
                }
                failed = StopFailing();
                if (!failed) {
                    EXPECT_TRUE(zeb::Record<R>::Equals(&rec.rec, &expected.rec)) << "allocation " << k;
                }
                EXPECT_TRUE(CountsMatchMembers(rec.rec)) << "allocation " << k;
            }
            EXPECT_EQ(LiveBlocks(), live) << typeid(R).name() << " mode " << mode << ", allocation " << k
                                          << (persistent ? " on" : "");
            return failed;
        });
    }
}

TEST(AllocFailure, ExchangesLeakNothingWhenMemoryRunsOut) {
    const char* const netSche = R"({"Sche":"AQAAAAAAAAAIAAAAAAAAABEAAAA="})";
    for (int mode : {0, 1, 3}) {
        SCOPED_TRACE(mode);
        ExchangeFailsCleanly<ZEBCFG_SYS>(kSysA, mode);
        ExchangeFailsCleanly<ZEBCFG_EMAIL>(kMailA, mode);
        ExchangeFailsCleanly<ZEBCFG_NETSCHE>(netSche, mode);
        ExchangeFailsCleanly<ZEBCFG_NETWORK>(kNetA, mode);
        ExchangeFailsCleanly<ZEBEVT_MOTION>(kMotionA, mode);
    }
}

// ------------------------------------------------------------------ the catalogue says so

// One catalogue operation on a record read from `start`: a reset, a read of
// `input`, a write or a lossless write. Its result is the record and the
// JSON afterwards.
struct CatalogueOp {
    const IZEBCatalogEntry& entry;
    int mode;  // 0, 1, 3; 4: the lossless form
    const Json::Value& start;
    const Json::Value& input;

    // `json` holds a copy of `input`.
    bool Run(IZEBCatalogRecord& rec, Json::Value& json) const {
        return mode == 4 ? rec.WriteLossless(json) : rec.Exchange(json, mode);
    }
    bool Prepare(IZEBCatalogRecord& rec) const {
        Json::Value scratch, copy = start;
        return rec.Get() != nullptr && rec.Exchange(scratch, 3) && rec.Exchange(copy, 1);
    }
};

// At every allocation point of the operation (that one failing, or it and
// all after it), the catalogue's answer is false, or the record and the
// JSON are exactly what the operation gives with memory to spare; nothing
// leaks either way.
void CatalogueSaysWhenMemoryRanOut(const CatalogueOp& op) {
    IZEBCatalogRecord expected(op.entry);
    ASSERT_TRUE(op.Prepare(expected));
    Json::Value expectedJson = op.input;
    ASSERT_TRUE(op.Run(expected, expectedJson));
    const std::string expectedText = zebtest::Compact(expectedJson);
    for (const bool persistent : {false, true}) {
        AtEveryAllocation([&](int k) {
            const long live = LiveBlocks();
            bool failed;
            {
                IZEBCatalogRecord rec(op.entry);
                if (!op.Prepare(rec)) return true;  // memory the test itself needed; no point here
                Json::Value json = op.input;
                FailAllocation(k, persistent);
                const bool ok = op.Run(rec, json);
                failed = StopFailing();
                if (ok) {
                    EXPECT_TRUE(rec.Equals(expected)) << "allocation " << k << (persistent ? " on" : "");
                    EXPECT_EQ(expectedText, zebtest::Compact(json)) << "allocation " << k << (persistent ? " on" : "");
                } else {
                    EXPECT_TRUE(failed) << "false without a failed allocation";
                }
            }
            EXPECT_EQ(LiveBlocks(), live) << "allocation " << k << (persistent ? " on" : "");
            return failed;
        });
    }
}

TEST(AllocFailure, CatalogueExchangesSayWhenMemoryRanOut) {
    for (const IZEBCatalogEntry& entry : IZEBCatalog::All()) {
        SCOPED_TRACE(entry.Name());
        Json::Value schema;
        ASSERT_TRUE(entry.Schema(schema));
        zebtest::RandomJson random(std::hash<std::string>()(entry.Name()), true);
        for (int sample = 0; sample < 2; ++sample) {
            const Json::Value start = random.From(schema);
            const Json::Value input = random.From(schema);
            const Json::Value none;
            for (const int mode : {0, 1, 3, 4}) {
                SCOPED_TRACE("mode " + std::to_string(mode));
                CatalogueSaysWhenMemoryRanOut({entry, mode, start, mode == 1 ? input : none});
            }
        }
        if (HasFailure()) return;
    }
}

// ------------------------------------------------------------------ the table's commit

// Rows of system configurations. A slot that runs out of memory cannot say
// so through the base: a failed check counts as a failed validation, and a
// failed row copy is noted here.
class SysTable : public IZEBCFGTable {
 public:
    SysTable() : IZEBCFGTable(9, 3, 2) {}
    ~SysTable() override {
        for (auto* rows : {&work, &committed, &defaults})
            for (ZEBCFG_SYS& r : *rows) ZEBCFG_SYS_Clear(&r);
    }
    void* GetRow(int index) override { return &work[index]; }
    void* GetDefaultRow(int index) override { return &defaults[index]; }
    void ExchangeRow(Json::Value& json, int index) override {
        try {
            zebtest::PrintCapture quiet;
            IZEBConfigSYS::Exchange(json, &work[index], GetState(), &defaults[index]);
            if (GetState() == 2 && !quiet.Text().empty()) SetValidity(false);
        } catch (const std::exception&) {
            if (GetState() == 2) SetValidity(false);
        }
    }
    void ExchangeDefaultRow(Json::Value& json, int index) override {
        IZEBConfigSYS::Exchange(json, &defaults[index], GetState(), nullptr);
    }
    void UpdateRow(int index, int commit) override {
        const bool ok = commit ? ZEBCFG_SYS_Copy(&committed[index], &work[index])
                               : ZEBCFG_SYS_Copy(&work[index], &committed[index]);
        if (!ok) copyFailed = true;
    }
    bool IsRowUnchanged(int index) override { return ZEBCFG_SYS_Equals(&work[index], &committed[index]); }
    void OnCommit(IZEBCFGTable*, int, int*, const u8*) override { ++notices; }

    int Committed() const { return CountCommitted; }

    ZEBCFG_SYS work[3]{}, committed[3]{}, defaults[3]{};
    bool copyFailed = false;
    int notices = 0;
};

// Commit at every allocation point: it commits and notifies, or reports
// running out of memory (or a validation that could not run) and leaves the
// committed rows and count as they were; the rows given stay whole, and
// nothing leaks.
TEST(AllocFailure, TableCommitReportsFailureAndKeepsItsRows) {
    const Filled<ZEBCFG_SYS> rowA(kSysA), rowB(kSysB);
    const ZEBCFG_SYS empty{};  // the committed rows of a new table
    const int points = AtEveryAllocation([&](int k) {
        const long live = LiveBlocks();
        bool failed;
        {
            SysTable table;
            Json::Value rows = zebtest::Parse(std::string("[") + kSysA + "," + kSysB + "]");
            table.RecallDefault(-1);  // built-in defaults, as when reading without default records
            table.SetTable(rows);
            EXPECT_TRUE(ZEBCFG_SYS_Equals(&table.work[0], &rowA.rec));
            EXPECT_TRUE(ZEBCFG_SYS_Equals(&table.work[1], &rowB.rec));
            table.SetCountUsed(2);  // the number of rows in use stays as committed
            ZEBCFG_SYS before[2]{};
            for (int i = 0; i < 2; ++i) ZEBCFG_SYS_Copy(&before[i], &table.work[i]);

            FailAllocation(k);
            const int result = table.Commit(-1, 0);
            failed = StopFailing();

            for (int i = 0; i < 2; ++i) EXPECT_TRUE(ZEBCFG_SYS_Equals(&table.work[i], &before[i])) << k;
            if (result & (ZEBCFG_TABLE_NOMEMORY | ZEBCFG_TABLE_INVALID)) {
                EXPECT_TRUE(failed) << k;
                EXPECT_EQ(table.notices, 0) << k;
                EXPECT_EQ(table.Committed(), 2) << k;
                for (int i = 0; i < 2; ++i) EXPECT_TRUE(ZEBCFG_SYS_Equals(&table.committed[i], &empty)) << k;
            } else {
                EXPECT_EQ(result, 0) << k;
                EXPECT_EQ(table.notices, 1) << k;
                // Only a row copy (the derived table's business) may have run short.
                EXPECT_EQ(table.copyFailed, failed) << k;
                for (int i = 0; i < 2; ++i)
                    EXPECT_EQ(NeitherOldNorNew(table.committed[i], empty, table.work[i]),
                              std::vector<std::string>()) << k;
            }
            for (ZEBCFG_SYS& r : before) ZEBCFG_SYS_Clear(&r);
        }
        EXPECT_EQ(LiveBlocks(), live) << "allocation " << k;
        return failed;
    });
    EXPECT_GT(points, 3);
}

}  // namespace
