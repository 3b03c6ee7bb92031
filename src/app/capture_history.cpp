/*
 * Keeps captures in an SQLite file: Open creates the table and prepares an insert and a trim
 * statement, Store runs the insert and every 64th call also the trim, and Load, LastNumber and
 * Clear read or empty the table. Every public method takes mutex_ first. Any failure goes through
 * FailLocked, which records the reason and closes the file. From then on Store and LastNumber
 * return 0, Load returns nothing and Clear returns false, until Open succeeds again.
 */
#include "app/capture_history.h"

#include <filesystem>
#include <system_error>

#include "platform/limits.h"
#include "platform/user_directories.h"

namespace vantrel {
namespace {

// A lock held by another instance is waited for this long before the
// capture is kept in memory only: the controller waits for its answer.
constexpr int kBusyMs = 500;
// Between trims the table can hold up to 63 rows more than kMaxStoredCaptures.
constexpr int64_t kTrimEvery = 64;

// Execute runs the whole string, and CREATE TABLE IF NOT EXISTS leaves an existing table and its
// rows alone.
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    // A committed capture is in the WAL file once the insert returns: a
    // crash of the program loses nothing; only a power cut may.
    "PRAGMA synchronous=NORMAL;"
    "CREATE TABLE IF NOT EXISTS captures("
    " number INTEGER PRIMARY KEY,"
    " url TEXT NOT NULL, original TEXT NOT NULL, title TEXT NOT NULL, class TEXT NOT NULL,"
    " type TEXT NOT NULL, source TEXT NOT NULL, user_agent TEXT NOT NULL,"
    " time INTEGER NOT NULL);";

}  // namespace

bool CaptureHistory::Open(const std::string& path) {
    std::lock_guard lock(mutex_);
    // Any file already open is closed first, so a second Open replaces the first.
    CloseLocked();
    problem_.clear();
    // DefaultCaptureHistoryPath returns empty when neither data directory is known, so that case
    // ends here with this message.
    if (path.empty()) return FailLocked("没有可用的数据目录");
    std::error_code error;
    // The error is not checked here: a folder that could not be made shows up as a failure of
    // database_.Open below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (!database_.Open(path, kBusyMs) || !database_.Execute(kSchema)) return FailLocked(path);
    // A file that is not a database, or a damaged one, fails here.
    SqliteStatement check(database_, "SELECT count(*) FROM captures");
    if (check.Next() != SqliteStatement::Step::Row) return FailLocked(path);
    // insert_ and trim_ are prepared only after the check, so they exist exactly when Open returns
    // true.
    insert_ = std::make_unique<SqliteStatement>(
        database_,
        "INSERT INTO captures(url, original, title, class, type, source, user_agent, time) "
        "VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
    // Deletes by number, not by count: numbers rise with each insert, so removing every number up
    // to the newest minus kMaxStoredCaptures leaves at most that many rows.
    trim_ = std::make_unique<SqliteStatement>(database_, "DELETE FROM captures WHERE number <= ?");
    if (!insert_->Valid() || !trim_->Valid()) return FailLocked(path);
    return true;
}

void CaptureHistory::Close() {
    std::lock_guard lock(mutex_);
    CloseLocked();
}

void CaptureHistory::CloseLocked() {
    insert_.reset();
    trim_.reset();
    database_.Close();
}

bool CaptureHistory::IsOpen() const {
    std::lock_guard lock(mutex_);
    return database_.IsOpen();
}

std::string CaptureHistory::Problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

bool CaptureHistory::FailLocked(const std::string& what) {
    // The database's own error text is read here, before CloseLocked, since closing could lose it;
    // the fallback covers a database that gives none.
    problem_ = what + "：" + (database_.ErrorText().empty() ? "无法打开" : database_.ErrorText());
    CloseLocked();
    return false;
}

int64_t CaptureHistory::Store(const CaptureRecord& record) {
    std::lock_guard lock(mutex_);
    if (!database_.IsOpen()) return 0;
    // insert_ is set whenever the database is open, because every failed Open closes it before
    // returning.
    SqliteStatement& insert = *insert_;
    // Reset clears the previous run so the statement can be bound and stepped again.
    insert.Reset();
    insert.Bind(1, record.url)
        .Bind(2, record.original)
        .Bind(3, record.title)
        .Bind(4, record.upnpClass)
        .Bind(5, record.mimeType)
        .Bind(6, record.source)
        .Bind(7, record.userAgent)
        .Bind(8, record.timeMs);
    // After this failure the history is closed: this call and every later Store return 0 until it
    // is reopened.
    if (insert.Next() != SqliteStatement::Step::Done) {
        FailLocked("保存捕获失败");
        return 0;
    }
    // The last insert id belongs to this connection, and the mutex keeps another thread's insert
    // from coming between, so it is this row's number.
    const int64_t number = database_.LastInsertRowId();
    // The oldest go once the history holds more than it keeps; looked at
    // every so often, not at every capture.
    if (++storedSinceTrim_ >= kTrimEvery) {
        storedSinceTrim_ = 0;
        trim_->Reset();
        // The trim's outcome is not checked: the capture is already stored and its number is
        // returned either way.
        trim_->Bind(1, number - limits::kMaxStoredCaptures);
        trim_->Next();
    }
    return number;
}

std::vector<CaptureRecord> CaptureHistory::Load(int limit) {
    std::lock_guard lock(mutex_);
    std::vector<CaptureRecord> records;
    if (!database_.IsOpen()) return records;
    // The inner query picks the newest rows and the outer one puts them back in ascending order:
    // numbers 1 to 10 with limit 3 give 8, 9, 10.
    SqliteStatement select(
        database_,
        "SELECT number, url, original, title, class, type, source, user_agent, time FROM "
        "(SELECT * FROM captures ORDER BY number DESC LIMIT ?) ORDER BY number");
    // In SQLite a negative LIMIT means no limit, so a negative `limit` loads every row.
    select.Bind(1, static_cast<int64_t>(limit));
    while (select.Next() == SqliteStatement::Step::Row) {
        // Brace initialisation takes the values in column order, so that order must match the
        // member order of CaptureRecord.
        records.push_back({select.Integer(0), select.Text(1), select.Text(2), select.Text(3),
                           select.Text(4), select.Text(5), select.Text(6), select.Text(7),
                           select.Integer(8)});
    }
    return records;
}

int64_t CaptureHistory::LastNumber() {
    std::lock_guard lock(mutex_);
    if (!database_.IsOpen()) return 0;
    // max over an empty table is NULL; coalesce turns it into 0.
    SqliteStatement select(database_, "SELECT coalesce(max(number), 0) FROM captures");
    return select.Next() == SqliteStatement::Step::Row ? select.Integer(0) : 0;
}

bool CaptureHistory::Clear() {
    std::lock_guard lock(mutex_);
    if (!database_.IsOpen()) return false;
    // Without AUTOINCREMENT SQLite gives each new row the highest number plus one, so after this
    // numbering starts again at 1.
    if (!database_.Execute("DELETE FROM captures")) return FailLocked("清空历史失败");
    return true;
}

std::string DefaultCaptureHistoryPath() {
    const std::string directory = ProgramDirectory("XDG_DATA_HOME", ".local/share");
    // An empty directory gives an empty path, which Open reports as having no data directory.
    return directory.empty() ? directory : directory + "/captures.db";
}

}  // namespace vantrel
