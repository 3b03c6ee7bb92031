#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "captures/capture_record.h"
#include "platform/sqlite_database.h"
#include "support/words.h"

namespace vantrel {

// The captures kept across runs: an SQLite file in WAL mode, written before
// the controller gets its answer, so that a crash loses no capture that was
// answered. Two running instances share the file: each insert is one
// transaction, numbers come from the file (so they are unique across both),
// and a lock the other holds is waited for a few seconds.
//
// A file that cannot be opened at all (corrupt, a folder that cannot be
// made) leaves the history unused: Problem says why, and the captures go on
// in memory. Once in use, a failed insert (a lock held too long, a full or
// failing disk) is retried on a fresh connection; when that fails too the
// capture is refused, and the next Store tries again: one failure never
// closes the history for the rest of the run.
// Safe to use from any thread.
class CaptureHistory {
public:
    // Opens the file, creating it and its folder; false (unused, with a
    // Problem) when that fails.
    bool Open(const std::string& path);
    void Close();
    // Whether the history is in use: opened, and not closed since. A
    // connection dropped after a failure is opened again by the next Store.
    bool IsOpen() const;
    // Stores the record and returns the number the file gave it; 0 when the
    // file refused it twice (Problem says why).
    int64_t Store(const CaptureRecord& record);
    // Keeps how "转推" went with capture `number`; false when the file
    // refused (the row shows it this run all the same).
    bool SetForwardOutcome(int64_t number, const std::string& outcome);
    // Keeps the state of capture `number`'s recording; false when the file
    // refused.
    bool SetRecording(int64_t number, const CaptureRecording& recording);
    // Keeps how capture `number`'s address was last found.
    bool SetCheck(int64_t number, const AddressCheck& check);
    // Recordings the file says run, which no program records any more (the
    // one that did ended): marked "interrupted". Once, when the window starts.
    void MarkRecordingsInterrupted();
    // The newest `limit` captures, oldest first.
    std::vector<CaptureRecord> Load(int limit);
    // The highest number stored; 0 for none.
    int64_t LastNumber();
    // Deletes every capture; false when the file refused.
    bool Clear();
    // Why the history is unused, or why the last Store failed, in the
    // user's words (the file or step, and what SQLite said); empty when
    // neither.
    std::string Problem(Language language = Language::Chinese) const;

private:
    bool ConnectLocked(int busyMs);
    bool InsertLocked(const CaptureRecord& record, int64_t& number);
    void TrimLocked(int64_t newest);
    // `step` failed (or, with no step, opening the file did), for the reason
    // SQLite gives.
    bool FailLocked(std::optional<Words> step = std::nullopt);
    void DisconnectLocked();

    mutable std::mutex mutex_;
    std::string path_;
    bool inUse_ = false;
    SqliteDatabase database_;
    // Prepared once per connection: a flood of casts is stored without
    // parsing SQL each time. Before database_ goes, they go.
    std::unique_ptr<SqliteStatement> insert_;
    std::unique_ptr<SqliteStatement> trim_;
    int64_t storedSinceTrim_ = 0;
    bool failed_ = false;
    std::optional<Words> failedStep_;  // else the file itself failed
    std::string failedReason_;         // what SQLite said
    // When the last Store failed, while no Store has succeeded since.
    std::optional<std::chrono::steady_clock::time_point> failedAt_;
};

// $XDG_DATA_HOME/vantrel/captures.db, else ~/.local/share/vantrel/captures.db;
// empty without either.
std::string DefaultCaptureHistoryPath();

}  // namespace vantrel
