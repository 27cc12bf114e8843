#pragma once
// Numbered schema migrations (api/sql/migrations/NNN_name.sql, built in). The service at every
// start, the host on a new cluster and the test backend all bring a database up to date through
// migrate(): each migration applied once, in order, in its own transaction, recorded in
// schema_version.

#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace brenvika::db {

struct Migration {
    int number;
    std::string_view name;  // the file name without ".sql", e.g. "001_initial"
    std::string_view sql;
};

// The migrations of this build, numbered 1, 2, … without gaps.
std::span<const Migration> builtin_migrations();

// Applies to the database at `dsn` every migration that schema_version does not record, and
// answers the names applied by this call. Processes migrating one database at once take turns.
// On a failure the failing migration leaves nothing behind, and the error names its file.
std::expected<std::vector<std::string>, std::string> migrate(
    const std::string& dsn, std::span<const Migration> migrations = builtin_migrations());

}  // namespace brenvika::db
