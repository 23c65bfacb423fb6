/*
 * Owns one prepared SQLite statement and gives typed access to its parameters and columns. A use
 * goes through bind, step, reading the columns while step reports a row, and then reset, because
 * SQLite refuses new bindings on a statement that is still mid-run. For statements without rows,
 * run does the step and the reset together. Moving hands over the handle, so it is finalized once.
 */
#include "history/sqlite_statement.h"

#include <utility>

namespace tarnwick {

SqliteStatement::SqliteStatement(sqlite3* db, std::string_view sql) {
    // The length is passed because a string_view need not end in a zero byte. The persistent flag
    // tells SQLite that the statement will be kept and reused.
    prepareStatus_ = sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()),
                                        SQLITE_PREPARE_PERSISTENT, &statement_, nullptr);
    if (prepareStatus_ != SQLITE_OK) {
        sqlite3_finalize(statement_);
        statement_ = nullptr;
    }
}

// Finalizing a null handle does nothing, so moved-from and never prepared objects need no check.
SqliteStatement::~SqliteStatement() { sqlite3_finalize(statement_); }

SqliteStatement::SqliteStatement(SqliteStatement&& other) noexcept
    : statement_(std::exchange(other.statement_, nullptr)), prepareStatus_(other.prepareStatus_) {}

SqliteStatement& SqliteStatement::operator=(SqliteStatement&& other) noexcept {
    if (this != &other) {
        // The handle held so far must go first, or it would leak. The self-check above keeps a
        // self-move from finalizing the statement it is meant to keep.
        sqlite3_finalize(statement_);
        statement_ = std::exchange(other.statement_, nullptr);
        prepareStatus_ = other.prepareStatus_;
    }
    return *this;
}

void SqliteStatement::bind(int index, std::int64_t value) {
    sqlite3_bind_int64(statement_, index, value);
}

void SqliteStatement::bind(int index, double value) {
    sqlite3_bind_double(statement_, index, value);
}

void SqliteStatement::bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the view may end before the step.
    sqlite3_bind_text64(statement_, index, text.data(), text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void SqliteStatement::bind(int index, std::optional<double> value) {
    if (value) {
        bind(index, *value);
    } else {
        bindNull(index);
    }
}

void SqliteStatement::bind(int index, std::optional<std::int64_t> value) {
    if (value) {
        bind(index, *value);
    } else {
        bindNull(index);
    }
}

void SqliteStatement::bindNull(int index) { sqlite3_bind_null(statement_, index); }

int SqliteStatement::step() { return sqlite3_step(statement_); }

int SqliteStatement::run() {
    const int code = step();
    reset();
    return code;
}

void SqliteStatement::reset() {
    sqlite3_reset(statement_);
    // sqlite3_reset keeps the bindings. Clearing them makes a parameter left unbound next time
    // NULL instead of the previous value.
    sqlite3_clear_bindings(statement_);
}

std::int64_t SqliteStatement::integer(int column) const {
    return sqlite3_column_int64(statement_, column);
}

double SqliteStatement::real(int column) const { return sqlite3_column_double(statement_, column); }

std::optional<double> SqliteStatement::optionalReal(int column) const {
    // SQLite reads NULL as 0.0 here, so the type has to be asked to tell a missing value from a
    // real zero.
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return real(column);
}

std::optional<std::int64_t> SqliteStatement::optionalInteger(int column) const {
    if (sqlite3_column_type(statement_, column) == SQLITE_NULL) return std::nullopt;
    return integer(column);
}

std::string SqliteStatement::text(int column) const {
    // The text is fetched before its length because fetching may convert the value, and the length
    // must be that of the converted bytes.
    const auto* bytes = sqlite3_column_text(statement_, column);
    if (bytes == nullptr) return {};
    return {reinterpret_cast<const char*>(bytes),
            static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))};
}

int sqliteExec(sqlite3* db, std::string_view sql) {
    const std::string text(sql);
    return sqlite3_exec(db, text.c_str(), nullptr, nullptr, nullptr);
}

}  // namespace tarnwick
