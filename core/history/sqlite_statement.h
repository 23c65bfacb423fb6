#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tarnwick {

// One prepared statement of a connection, finalized with it. Every value reaches the statement
// through a bound parameter, never through its text.
class SqliteStatement {
public:
    SqliteStatement() = default;
    SqliteStatement(sqlite3* db, std::string_view sql);
    ~SqliteStatement();
    SqliteStatement(SqliteStatement&& other) noexcept;
    SqliteStatement& operator=(SqliteStatement&& other) noexcept;
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    bool valid() const { return statement_ != nullptr; }
    // The result code of preparing it.
    int prepareStatus() const { return prepareStatus_; }

    // Binding, 1-based like SQLite's own.
    void bind(int index, std::int64_t value);
    void bind(int index, double value);
    void bind(int index, std::string_view text);
    void bind(int index, std::optional<double> value);
    void bind(int index, std::optional<std::int64_t> value);
    void bindNull(int index);

    // One step: SQLITE_ROW, SQLITE_DONE or an error code.
    int step();
    // For a statement that returns nothing: one step, then reset for its next use; SQLITE_DONE
    // or an error code.
    int run();
    // Resets the statement for its next use and clears its bindings.
    void reset();

    std::int64_t integer(int column) const;
    double real(int column) const;
    std::optional<double> optionalReal(int column) const;
    std::optional<std::int64_t> optionalInteger(int column) const;
    std::string text(int column) const;

private:
    sqlite3_stmt* statement_ = nullptr;
    int prepareStatus_ = SQLITE_OK;
};

// Runs statements that return nothing (schema, pragmas); the result code of the first failure.
int sqliteExec(sqlite3* db, std::string_view sql);

}  // namespace tarnwick
