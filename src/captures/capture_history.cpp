#include "captures/capture_history.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/limits.h"
#include "platform/url_parts.h"
#include "platform/user_directories.h"

namespace vantrel {
namespace {

// The steps of a problem, and the reason when SQLite gives none.
constexpr Words kNoDataFolder{"没有可用的数据目录", "no data folder to use"};
constexpr Words kStoreFailed{"保存捕获失败", "storing the capture failed"};
constexpr Words kClearFailed{"清空历史失败", "clearing the history failed"};
constexpr Words kCannotOpen{"无法打开", "cannot be opened"};

// A lock another instance holds is waited for this long per attempt; the
// controller waits for its answer meanwhile.
constexpr int kBusyMs = 2500;
// A failed insert is tried once more on a fresh connection.
constexpr int kStoreAttempts = 2;
// While the file keeps failing (locked for long), a cast is tried once and
// waits this long only: casts are refused quickly instead of each holding a
// server thread for seconds.
constexpr auto kFailingFor = std::chrono::seconds(10);
constexpr int kBusyWhileFailingMs = 250;
constexpr int64_t kTrimEvery = 64;

constexpr const char* kSchema =
    // Pages freed by trimming go back to the file system (new files only).
    "PRAGMA auto_vacuum=INCREMENTAL;"
    "PRAGMA journal_mode=WAL;"
    // A committed capture is in the WAL file once the insert returns: a
    // crash of the program loses nothing; only a power cut may.
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS captures("
    " number INTEGER PRIMARY KEY,"
    " url TEXT NOT NULL, original TEXT NOT NULL, title TEXT NOT NULL, class TEXT NOT NULL,"
    " type TEXT NOT NULL, source TEXT NOT NULL, user_agent TEXT NOT NULL,"
    " time INTEGER NOT NULL);";

// Columns that files of earlier versions lack, added when first opened:
// original_host keeps a loopback address sent by the controller as its host
// alone, since the rest is the shown address; forward_outcome keeps how
// "转推" went.
const char* const kLaterColumns[] = {"original_host",  "forward_outcome",   "recording_state",
                                     "recording_path", "recording_seconds", "recording_problem",
                                     "subtitle",       "inner_url",         "next_item",
                                     "check_state",    "check_status",      "check_detail",
                                     "check_time"};

// The bytes a row holds, as SQL over the captures table.
constexpr const char* kRowBytes =
    "length(CAST(url AS BLOB)) + length(CAST(original AS BLOB)) + length(CAST(title AS BLOB))"
    " + length(CAST(class AS BLOB)) + length(CAST(type AS BLOB)) + length(CAST(source AS BLOB))"
    " + length(CAST(user_agent AS BLOB)) + length(CAST(original_host AS BLOB))"
    " + length(CAST(forward_outcome AS BLOB)) + length(CAST(recording_path AS BLOB))"
    " + length(CAST(recording_problem AS BLOB)) + length(CAST(subtitle AS BLOB))"
    " + length(CAST(inner_url AS BLOB)) + length(CAST(check_detail AS BLOB)) + 64";

// How `original` is kept: the host alone when the rest of it is `url`.
std::string StoredOriginalHost(const CaptureRecord& record) {
    if (record.original.empty()) return {};
    const std::string host = UrlHostAsWritten(record.original);
    return !host.empty() && WithUrlHost(record.url, host) == record.original ? host : std::string();
}

}  // namespace

bool CaptureHistory::Open(const std::string& path) {
    std::lock_guard lock(mutex_);
    DisconnectLocked();
    path_ = path;
    inUse_ = false;
    failed_ = false;
    if (path.empty()) return FailLocked(kNoDataFolder);
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (!ConnectLocked(kBusyMs)) return false;
    inUse_ = true;
    return true;
}

bool CaptureHistory::ConnectLocked(int busyMs) {
    if (!database_.Open(path_, busyMs) || !database_.Execute(kSchema)) return FailLocked();
    // A file that is not a database, or a damaged one, fails here.
    SqliteStatement check(database_, "SELECT count(*) FROM captures");
    if (check.Next() != SqliteStatement::Step::Row) return FailLocked();
    for (const std::string column : kLaterColumns) {
        if (!SqliteStatement(database_, "SELECT " + column + " FROM captures LIMIT 0").Valid() &&
            !database_.Execute("ALTER TABLE captures ADD COLUMN " + column +
                               " TEXT NOT NULL DEFAULT ''")) {
            return FailLocked();
        }
    }
    insert_ = std::make_unique<SqliteStatement>(
        database_,
        "INSERT INTO captures(url, original, title, class, type, source, user_agent, time,"
        " original_host, subtitle, inner_url, next_item)"
        " VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    trim_ = std::make_unique<SqliteStatement>(database_, "DELETE FROM captures WHERE number <= ?");
    if (!insert_->Valid() || !trim_->Valid()) return FailLocked();
    return true;
}

void CaptureHistory::Close() {
    std::lock_guard lock(mutex_);
    DisconnectLocked();
    inUse_ = false;
}

void CaptureHistory::DisconnectLocked() {
    insert_.reset();
    trim_.reset();
    database_.Close();
}

bool CaptureHistory::IsOpen() const {
    std::lock_guard lock(mutex_);
    return inUse_;
}

std::string CaptureHistory::Problem(Language language) const {
    std::lock_guard lock(mutex_);
    if (!failed_) return {};
    const std::string what = failedStep_ ? std::string(failedStep_->In(language)) : path_;
    const std::string reason =
        failedReason_.empty() ? std::string(kCannotOpen.In(language)) : failedReason_;
    return what + std::string(kColon.In(language)) + reason;
}

bool CaptureHistory::FailLocked(std::optional<Words> step) {
    failed_ = true;
    failedStep_ = step;
    failedReason_ = database_.ErrorText();
    DisconnectLocked();
    return false;
}

int64_t CaptureHistory::Store(const CaptureRecord& record) {
    std::lock_guard lock(mutex_);
    if (!inUse_) return 0;
    const auto now = std::chrono::steady_clock::now();
    const bool failing = failedAt_ && now - *failedAt_ < kFailingFor;
    for (int attempt = 0; attempt < (failing ? 1 : kStoreAttempts); ++attempt) {
        const int busyMs = failing ? kBusyWhileFailingMs : kBusyMs;
        if (!database_.IsOpen() && !ConnectLocked(busyMs)) continue;
        database_.SetBusyTimeout(busyMs);
        int64_t number = 0;
        if (InsertLocked(record, number)) {
            failed_ = false;
            failedAt_.reset();
            return number;
        }
        // Locked past the wait, disk full, an I/O error: the connection is
        // dropped and the next attempt (or the next capture) makes a new one.
        FailLocked(kStoreFailed);
    }
    failedAt_ = now;
    return 0;
}

bool CaptureHistory::InsertLocked(const CaptureRecord& record, int64_t& number) {
    const std::string originalHost = StoredOriginalHost(record);
    SqliteStatement& insert = *insert_;
    insert.Reset();
    insert.Bind(1, record.url)
        .Bind(2, originalHost.empty() ? record.original : std::string())
        .Bind(3, record.title)
        .Bind(4, record.upnpClass)
        .Bind(5, record.mimeType)
        .Bind(6, record.source)
        .Bind(7, record.userAgent)
        .Bind(8, record.timeMs)
        .Bind(9, originalHost)
        .Bind(10, record.subtitle)
        .Bind(11, record.innerUrl)
        .Bind(12, std::string(record.next ? "1" : ""));
    const bool stored = insert.Next() == SqliteStatement::Step::Done;
    insert.Reset();  // releases the statement's hold on the file
    if (!stored) return false;
    number = database_.LastInsertRowId();
    // The oldest go once the history holds more than it keeps; looked at
    // every so often, not at every capture.
    if (++storedSinceTrim_ >= kTrimEvery) {
        storedSinceTrim_ = 0;
        TrimLocked(number);
    }
    return true;
}

void CaptureHistory::TrimLocked(int64_t newest) {
    trim_->Reset();
    trim_->Bind(1, newest - limits::kMaxStoredCaptures);
    trim_->Next();
    trim_->Reset();
    // Bounded by bytes as well: the newest rows that fit are kept.
    SqliteStatement oldestKept(
        database_, std::string("SELECT coalesce(max(number), 0) FROM (SELECT number, sum(") +
                       kRowBytes +
                       ") OVER (ORDER BY number DESC) AS kept FROM captures)"
                       " WHERE kept > ?");
    oldestKept.Bind(1, static_cast<int64_t>(limits::kMaxStoredCaptureBytes));
    if (oldestKept.Next() == SqliteStatement::Step::Row && oldestKept.Integer(0) > 0) {
        trim_->Bind(1, oldestKept.Integer(0));
        trim_->Next();
        trim_->Reset();
    }
    database_.Execute("PRAGMA incremental_vacuum");
}

std::vector<CaptureRecord> CaptureHistory::Load(int limit) {
    std::lock_guard lock(mutex_);
    std::vector<CaptureRecord> records;
    if (!inUse_ || (!database_.IsOpen() && !ConnectLocked(kBusyMs))) return records;
    SqliteStatement select(
        database_,
        "SELECT number, url, original, title, class, type, source, user_agent, time,"
        " original_host, forward_outcome, recording_state, recording_path, recording_seconds,"
        " recording_problem, subtitle, inner_url, next_item, check_state, check_status,"
        " check_detail, check_time"
        " FROM (SELECT * FROM captures ORDER BY number DESC LIMIT ?) ORDER BY number");
    select.Bind(1, static_cast<int64_t>(limit));
    while (select.Next() == SqliteStatement::Step::Row) {
        CaptureRecord record;
        record.number = select.Integer(0);
        record.url = select.Text(1);
        record.original = select.Text(2);
        record.title = select.Text(3);
        record.upnpClass = select.Text(4);
        record.mimeType = select.Text(5);
        record.source = select.Text(6);
        record.userAgent = select.Text(7);
        record.timeMs = select.Integer(8);
        const std::string originalHost = select.Text(9);
        if (!originalHost.empty()) record.original = WithUrlHost(record.url, originalHost);
        record.forwardOutcome = select.Text(10);
        record.recording.state = select.Text(11);
        record.recording.path = select.Text(12);
        // Whole seconds, written without the locale's decimal mark.
        record.recording.seconds =
            static_cast<double>(std::strtoll(select.Text(13).c_str(), nullptr, 10));
        record.recording.problem = select.Text(14);
        record.subtitle = select.Text(15);
        record.innerUrl = select.Text(16);
        record.next = select.Text(17) == "1";
        record.check.verdict = VerdictNamed(select.Text(18));
        record.check.status = static_cast<int>(std::strtol(select.Text(19).c_str(), nullptr, 10));
        record.check.detail = select.Text(20);
        record.check.timeMs = std::strtoll(select.Text(21).c_str(), nullptr, 10);
        records.push_back(std::move(record));
    }
    return records;
}

bool CaptureHistory::SetForwardOutcome(int64_t number, const std::string& outcome) {
    std::lock_guard lock(mutex_);
    if (!inUse_ || (!database_.IsOpen() && !ConnectLocked(kBusyMs))) return false;
    SqliteStatement update(database_, "UPDATE captures SET forward_outcome = ? WHERE number = ?");
    update.Bind(1, outcome).Bind(2, number);
    return update.Next() == SqliteStatement::Step::Done;
}

bool CaptureHistory::SetRecording(int64_t number, const CaptureRecording& recording) {
    std::lock_guard lock(mutex_);
    if (!inUse_ || (!database_.IsOpen() && !ConnectLocked(kBusyMs))) return false;
    SqliteStatement update(database_,
                           "UPDATE captures SET recording_state = ?, recording_path = ?,"
                           " recording_seconds = ?, recording_problem = ? WHERE number = ?");
    update.Bind(1, recording.state)
        .Bind(2, recording.path)
        .Bind(3, std::to_string(static_cast<long long>(recording.seconds)))
        .Bind(4, recording.problem)
        .Bind(5, number);
    return update.Next() == SqliteStatement::Step::Done;
}

bool CaptureHistory::SetCheck(int64_t number, const AddressCheck& check) {
    std::lock_guard lock(mutex_);
    if (!inUse_ || (!database_.IsOpen() && !ConnectLocked(kBusyMs))) return false;
    SqliteStatement update(database_,
                           "UPDATE captures SET check_state = ?, check_status = ?,"
                           " check_detail = ?, check_time = ? WHERE number = ?");
    update.Bind(1, VerdictName(check.verdict))
        .Bind(2, std::to_string(check.status))
        .Bind(3, check.detail)
        .Bind(4, std::to_string(check.timeMs))
        .Bind(5, number);
    return update.Next() == SqliteStatement::Step::Done;
}

void CaptureHistory::MarkRecordingsInterrupted() {
    std::lock_guard lock(mutex_);
    if (!inUse_ || (!database_.IsOpen() && !ConnectLocked(kBusyMs))) return;
    database_.Execute(
        "UPDATE captures SET recording_state = 'interrupted' WHERE recording_state = 'recording'");
}

int64_t CaptureHistory::LastNumber() {
    std::lock_guard lock(mutex_);
    if (!inUse_ || (!database_.IsOpen() && !ConnectLocked(kBusyMs))) return 0;
    SqliteStatement select(database_, "SELECT coalesce(max(number), 0) FROM captures");
    return select.Next() == SqliteStatement::Step::Row ? select.Integer(0) : 0;
}

bool CaptureHistory::Clear() {
    std::lock_guard lock(mutex_);
    if (!inUse_) return false;
    if (!database_.IsOpen() && !ConnectLocked(kBusyMs)) return false;
    if (!database_.Execute("DELETE FROM captures")) return FailLocked(kClearFailed);
    database_.Execute("PRAGMA incremental_vacuum");
    return true;
}

std::string DefaultCaptureHistoryPath() {
    const std::string directory = ProgramDirectory("XDG_DATA_HOME", ".local/share");
    return directory.empty() ? directory : directory + "/captures.db";
}

}  // namespace vantrel
