// SPDX-License-Identifier: MIT
// The tables zebd serves: one table (ID 0) of every catalogue record,
// attached to the store, with the ETag of each table's committed state and
// a commit event for every commit.
//
// Every change of rows made by the service (a replacement, one row, a dry
// run, a reset, a profile import, a typed command) runs under one write
// lock, so commits, and the events told of them, follow one order. Reads
// take no write lock: they read the committed rows under the tables' lock.
//
// Group commit: the rows of a PUT are checked on the caller's thread, then
// the PUT waits in a queue. The first waiting caller becomes the committer:
// it takes every PUT already queued (none is waited for) and applies them
// in queue order in one store transaction (IZEBStore::CommitGroup), each
// with its own If-Match check against the state the PUTs before it left,
// its own ETag and its own event; a PUT refused (If-Match, validation)
// changes nothing. Every caller is answered once the group is durable; when
// it cannot be made durable, no PUT of the group stands.
#ifndef ZEBD_TABLES_H
#define ZEBD_TABLES_H

#include "events.h"
#include "history.h"

#include <ZEBStore.h>
#include <json/value.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace zebd {

// Records kept once per channel: their table has channels x rows rows.
bool PerChannel(const std::string& type);

// Row counts: {"channels": N, "rows": {"TYPE": N, ...}}; a missing type
// has one row (one per channel when PerChannel). False with `error` for a
// file that cannot be read, an unknown type or a count out of range.
bool ReadCounts(const std::string& file, int& channels, std::map<std::string, int>& rows, std::string& error);

// Compact JSON text, as every answer is written.
std::string Compact(const Json::Value& v);
// The strong ETag (quoted) of a table state given as the compact text of its rows.
std::string ETagOf(const std::string& rowsText);

class Tables {
 public:
    struct Table;
    // A table's committed rows (lossless), their compact text and ETag.
    struct Snapshot {
        Json::Value rows{Json::arrayValue};
        std::string text;
        std::string etag;
    };

    // The result of a change.
    struct Outcome {
        int status = 200;          // HTTP status
        Json::Value error;         // the error object when status is not 200
        Json::Value findings{Json::arrayValue};
        Json::Value rows;          // rows as stored (or as they would be)
        std::string etag;
    };

    Tables(IZEBStore& store, EventHub& hub);
    ~Tables();

    // Attaches every catalogue record, `channels` and `rows` giving the counts.
    bool Attach(int channels, const std::map<std::string, int>& rows, std::string& error);

    Table* Find(const std::string& type);
    // Whether the record's JSON form (the kind of one row) is an array
    // rather than an object, as its schema's top-level "type" says.
    static bool RowsAreArrays(const Table& t);
    const std::vector<std::unique_ptr<Table>>& All() const { return m_tables; }

    // The record list of GET /api/records.
    Json::Value Records() const;
    // The committed state; null when memory ran out.
    std::shared_ptr<const Snapshot> Current(Table& t);
    // Committed rows (lossless) and their ETag; false when memory ran out.
    bool Committed(Table& t, Json::Value& rows, std::string& rowsText, std::string& etag);

    // Replaces the used rows with `rows` (an array of objects), read as a
    // device reads them; `ifMatch` (when not empty) must be the current
    // ETag. With `dryRun` nothing is committed.
    Outcome Put(Table& t, const Json::Value& rows, const std::string& ifMatch, bool dryRun);
    // Replaces row `row` with `value`.
    Outcome PutRow(Table& t, int row, const Json::Value& value, const std::string& ifMatch);
    // Factory reset of one type, or of all (t null).
    Outcome Reset(Table* t);
    // The error object of a request naming a record type the service has no
    // table of, with a finding of kind "bad-table".
    static Json::Value NoTable(const std::string& type);
    // Profile export / import / check. A profile naming a table the service
    // does not serve is refused whole, with a "bad-table" finding for it.
    bool Export(Json::Value& profile, std::string& error);
    Outcome Import(const Json::Value& profile, bool dryRun);

    // Finds the row of a command and runs `fn` on the committed row under
    // the tables' lock (read) or replaces it and commits (write).
    // Results: 0 done, kNoTable, kNoRow, kNotStored, kInvalid.
    enum { kNoTable = -2, kNoRow = -3, kNotStored = -4, kInvalid = -5, kNoMemory = -6 };
    int ReadRecord(const std::string& type, int row, void* out);
    int WriteRecord(const std::string& type, int row, const void* rec);

    IZEBStore& Store() { return m_store; }
    // Where every commit event is kept as well as published (none: not kept).
    void SetHistory(History* history) { m_history = history; }

    // Most PUTs one group commits.
    static constexpr std::size_t kMaxGroup = 256;

 private:
    struct Job;
    Outcome Apply(Table& t, const Json::Value& rows, const std::string& ifMatch, bool dryRun, int onlyRow);
    void Prepare(Job& job);
    bool Decide(Job& job, const std::shared_ptr<const Snapshot>& current, Json::Value& rows);
    void CommitJobs(const std::vector<Job*>& jobs);
    bool UnknownTables(const Json::Value& profile, Json::Value& findings);

    IZEBStore& m_store;
    EventHub& m_hub;
    History* m_history = nullptr;
    std::mutex m_write;
    // PUTs waiting for a committer, and whether one is at work.
    std::mutex m_queueMutex;
    std::vector<Job*> m_queue;
    bool m_committing = false;
    std::vector<std::unique_ptr<Table>> m_tables;
    std::map<std::string, Table*> m_byName;
};

}  // namespace zebd

#endif  // ZEBD_TABLES_H
