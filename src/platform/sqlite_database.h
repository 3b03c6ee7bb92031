#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace vantrel {

// One SQLite database file, through SQLite's C API. Failures are reported by
// false results; ErrorText says why, in SQLite's words. Not shared between
// threads without the caller's own lock.
class SqliteDatabase {
public:
    SqliteDatabase();
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    // Opens the file, creating it when missing; waits up to `busyMs` for a
    // lock another connection holds.
    bool Open(const std::string& path, int busyMs);
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    // From now on, waits up to `busyMs` for a lock another connection holds.
    void SetBusyTimeout(int busyMs);
    // Runs statements that return no rows.
    bool Execute(std::string_view sql);
    int64_t LastInsertRowId() const;
    // The last failure: SQLite's primary result code and its text.
    int ErrorCode() const { return errorCode_; }
    const std::string& ErrorText() const { return errorText_; }

private:
    friend class SqliteStatement;
    void Fail(int code);

    sqlite3* db_ = nullptr;
    int errorCode_ = 0;
    std::string errorText_;
};

// One prepared statement of a database; binds from 1, columns from 0.
class SqliteStatement {
public:
    enum class Step { Row, Done, Error };

    SqliteStatement(SqliteDatabase& database, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool Valid() const { return statement_ != nullptr; }
    SqliteStatement& Bind(int index, std::string_view text);
    SqliteStatement& Bind(int index, int64_t value);
    // Runs to the next row; an error is recorded in the database.
    Step Next();
    // Ready to run again, with new bindings.
    void Reset();
    std::string Text(int column) const;
    int64_t Integer(int column) const;

private:
    SqliteDatabase& database_;
    sqlite3_stmt* statement_ = nullptr;
};

}  // namespace vantrel
