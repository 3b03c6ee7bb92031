/*
 * Wraps a SQLite connection and its prepared statements. SqliteDatabase owns the sqlite3 handle
 * and the last error, and each SqliteStatement holds a reference to its database and records its
 * failures there through Fail. The database object must therefore outlive its statements.
 */
#include "platform/sqlite_database.h"

#include <sqlite3.h>

namespace vantrel {

SqliteDatabase::SqliteDatabase() = default;

SqliteDatabase::~SqliteDatabase() {
    Close();
}

bool SqliteDatabase::Open(const std::string& path, int busyMs) {
    // Closing first makes reopening drop the earlier connection.
    Close();
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    const int result = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (result != SQLITE_OK) {
        // sqlite3_open_v2 normally returns a handle even when it fails, so Fail can read that
        // handle's message before Close frees it.
        Fail(result);
        Close();
        return false;
    }
    // With extended result codes off, results are primary codes; Fail's low-byte mask keeps only
    // the primary code in any case.
    sqlite3_extended_result_codes(db_, 0);
    sqlite3_busy_timeout(db_, busyMs);
    return true;
}

void SqliteDatabase::SetBusyTimeout(int busyMs) {
    if (db_) sqlite3_busy_timeout(db_, busyMs);
}

void SqliteDatabase::Close() {
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
}

void SqliteDatabase::Fail(int code) {
    errorCode_ = code & 0xFF;
    errorText_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
}

bool SqliteDatabase::Execute(std::string_view sql) {
    if (!db_) return false;
    const std::string text(sql);
    const int result = sqlite3_exec(db_, text.c_str(), nullptr, nullptr, nullptr);
    if (result != SQLITE_OK) {
        Fail(result);
        return false;
    }
    return true;
}

int64_t SqliteDatabase::LastInsertRowId() const {
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

// On a closed database the statement stays invalid and no error is recorded. On a failed prepare
// the error goes to the database, and Valid returns false.
SqliteStatement::SqliteStatement(SqliteDatabase& database, std::string_view sql)
    : database_(database) {
    if (!database.db_) return;
    const int result = sqlite3_prepare_v2(database.db_, sql.data(), static_cast<int>(sql.size()),
                                          &statement_, nullptr);
    if (result != SQLITE_OK) {
        database.Fail(result);
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(statement_);
}

// SQLITE_TRANSIENT makes SQLite copy the text, so `text` need not outlive the call. Both Bind
// forms do nothing on an invalid statement and return the statement, so calls can be chained.
SqliteStatement& SqliteStatement::Bind(int index, std::string_view text) {
    if (statement_)
        sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
    return *this;
}

SqliteStatement& SqliteStatement::Bind(int index, int64_t value) {
    if (statement_) sqlite3_bind_int64(statement_, index, value);
    return *this;
}

SqliteStatement::Step SqliteStatement::Next() {
    // An invalid statement gives Error without changing the database's recorded error.
    if (!statement_) return Step::Error;
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return Step::Row;
    if (result == SQLITE_DONE) return Step::Done;
    database_.Fail(result);
    return Step::Error;
}

void SqliteStatement::Reset() {
    if (!statement_) return;
    sqlite3_reset(statement_);
    // Bindings are cleared as well, so every parameter must be bound again before the next run,
    // and an unbound one reads as NULL.
    sqlite3_clear_bindings(statement_);
}

std::string SqliteStatement::Text(int column) const {
    // Call this only after Next returned Row. The text is fetched before its byte count and copied
    // by that count, so zero bytes inside the value are kept, and NULL gives an empty string.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text ? std::string(text, static_cast<size_t>(sqlite3_column_bytes(statement_, column)))
                : std::string();
}

// Like Text, this is valid only on a row that Next has just returned.
int64_t SqliteStatement::Integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

}  // namespace vantrel
