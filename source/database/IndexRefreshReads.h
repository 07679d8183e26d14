#pragma once

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <optional>

namespace vexa
{

// The reads that bring the search index's rows of changed files up to date,
// prepared once for a connection and kept: every write tick of a running
// analysis is followed by a catch-up, and preparing the three statements
// again each time was half of it. Each statement is reset after each use, so
// none keeps the connection's snapshot open. Destroy before the connection;
// the connection's thread.
class IndexRefreshReads
{
public:
    explicit IndexRefreshReads (SQLite::Database& connection) : database (connection) {}

    // A files row by id: the index's files columns.
    SQLite::Statement& files();
    // A sample_meta row by id: the index's meta columns.
    SQLite::Statement& meta();
    // A file's file_tags rows by file id, in id order: the index's row columns.
    SQLite::Statement& rows();

    // Resets every statement prepared, at the end of a refresh or when one
    // failed half way.
    void resetAll() noexcept;

private:
    SQLite::Database& database;
    std::optional<SQLite::Statement> fileRead, metaRead, rowRead;
};

} // namespace vexa
