#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/capture_record.h"
#include "platform/sqlite_database.h"

namespace vantrel {

// The captures kept across runs: an SQLite file in WAL mode, written before
// the controller gets its answer, so that a crash loses no capture that was
// answered. Two running instances share the file: each insert is one
// transaction, and a lock the other holds is waited for briefly. When the
// file cannot be used (locked too long, corrupt, disk full or read-only) the
// history closes, Problem says why, and the captures go on in memory.
// Safe to use from any thread.
class CaptureHistory {
public:
    // Opens the file, creating it and its folder; false (closed, with a
    // Problem) when that fails.
    bool Open(const std::string& path);
    void Close();
    bool IsOpen() const;
    // Stores the record and returns the number it was given (the one after
    // the highest stored); 0 when the file refused it.
    int64_t Store(const CaptureRecord& record);
    // The newest `limit` captures, oldest first.
    std::vector<CaptureRecord> Load(int limit);
    // The highest number stored; 0 for none.
    int64_t LastNumber();
    // Deletes every capture; false when the file refused.
    bool Clear();
    // Why the history is closed, in the user's words; empty when it is not.
    std::string Problem() const;

private:
    bool FailLocked(const std::string& what);
    void CloseLocked();

    mutable std::mutex mutex_;
    SqliteDatabase database_;
    // Prepared once per opening: a flood of casts is stored without parsing
    // SQL each time. Before database_ goes, they go.
    std::unique_ptr<SqliteStatement> insert_;
    std::unique_ptr<SqliteStatement> trim_;
    int64_t storedSinceTrim_ = 0;
    std::string problem_;
};

// $XDG_DATA_HOME/vantrel/captures.db, else ~/.local/share/vantrel/captures.db;
// empty without either.
std::string DefaultCaptureHistoryPath();

}  // namespace vantrel
