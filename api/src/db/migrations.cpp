/*
 * Brings a database's schema up to date under an advisory lock, so that concurrent processes take
 * turns. After locking, migrate() first puts the version table into its present form, then reads
 * what is recorded and compares it with the program's list, and last runs what is missing. Each
 * migration commits together with its own record, so a failure keeps the earlier ones and a later
 * call resumes at the failed one.
 */
#include "db/migrations.hpp"

#include <fmt/format.h>

#include <pqxx/pqxx>

#include <cstdint>
#include <map>

namespace brenvika::db {

namespace {

// pg_advisory_lock key of every process that migrates ("brenvika").
constexpr std::int64_t kLockKey = 0x6272656e76696b61;

// Before numbered migrations one idempotent script made the schema and recorded versions 1 and
// 2 in a schema_version without names; that schema is exactly migration 001.
constexpr int kLegacyLastVersion = 2;
constexpr std::string_view kLegacyMigration = "001_initial";

constexpr std::string_view kCreateSchemaVersion = R"(
CREATE TABLE schema_version (
    version     integer PRIMARY KEY,
    name        text NOT NULL,
    applied_at  timestamptz NOT NULL DEFAULT now()
))";

// The server's first line: the rest quotes the statement and row values.
std::string first_line(std::string_view text) {
    return std::string(text.substr(0, text.find('\n')));
}

// Makes sure schema_version exists in today's form, turning the older form into it. Throws the
// driver's exceptions.
std::expected<void, std::string> prepare_schema_version(pqxx::connection& conn) {
    // A return without commit() rolls back, which is harmless on the paths that have only read.
    pqxx::work tx(conn);
    const auto found = tx.exec1(
        "SELECT to_regclass('schema_version') IS NOT NULL, EXISTS (SELECT 1 FROM pg_attribute "
        "WHERE attrelid = to_regclass('schema_version') AND attname = 'name')");
    // The name column is what tells the present form from the older one; with no table at all,
    // both answers are false.
    if (found[1].as<bool>())
        return {};
    if (!found[0].as<bool>()) {
        tx.exec(std::string(kCreateSchemaVersion));
        tx.commit();
        return {};
    }
    // Aggregates without GROUP BY give one row even for an empty table. Then the version is 0 and
    // the check below returns before the NULL applied_at is read.
    const auto legacy =
        tx.exec1("SELECT coalesce(max(version), 0), min(applied_at)::text FROM schema_version");
    const int last = legacy[0].as<int>();
    if (last != kLegacyLastVersion)
        return std::unexpected(fmt::format(
            "schema_version holds version {} of the schema script that preceded numbered "
            "migrations; only version {} can be taken over",
            last, kLegacyLastVersion));
    // PostgreSQL's DDL is transactional: the drop, the new table and its row take effect together
    // or not at all.
    tx.exec("DROP TABLE schema_version");
    tx.exec(std::string(kCreateSchemaVersion));
    // Keeps the original time. Version 1 now counts as done, so migrate() goes on with number 2.
    tx.exec_params("INSERT INTO schema_version (version, name, applied_at) VALUES (1, $1, $2)",
                   std::string(kLegacyMigration), legacy[1].as<std::string>());
    tx.commit();
    return {};
}

std::map<int, std::string> recorded(pqxx::connection& conn) {
    pqxx::read_transaction tx(conn);
    std::map<int, std::string> out;
    for (const auto& row : tx.exec("SELECT version, name FROM schema_version"))
        out.emplace(row[0].as<int>(), row[1].as<std::string>());
    return out;
}

}  // namespace

std::expected<std::vector<std::string>, std::string> migrate(
    const std::string& dsn, std::span<const Migration> migrations) {
    const Migration* current = nullptr;
    try {
        pqxx::connection conn(dsn);
        conn.set_variable("client_min_messages", "warning");
        // A session lock: closing the connection releases it, on every way out.
        pqxx::nontransaction(conn).exec_params("SELECT pg_advisory_lock($1)", kLockKey);

        if (auto ready = prepare_schema_version(conn); !ready)
            return std::unexpected(ready.error());
        // Read after the lock is held, so a process that had to wait sees what the one before it
        // applied.
        const auto done = recorded(conn);
        for (const auto& [number, name] : done) {
            // Guards the index number - 1 used below: with 3 migrations known, a recorded 4 or 0
            // is refused.
            const auto known = number >= 1 && static_cast<std::size_t>(number) <= migrations.size();
            if (!known)
                return std::unexpected(fmt::format(
                    "the database has migration {}, which this program does not know", name));
            // Relies on the list being numbered from 1 without gaps, so that migration n sits at
            // index n - 1.
            if (migrations[number - 1].name != name)
                return std::unexpected(
                    fmt::format("the database has migration {} where this program has {}", name,
                                migrations[number - 1].name));
        }

        std::vector<std::string> applied;
        for (const auto& migration : migrations) {
            if (done.contains(migration.number))
                continue;
            // Lets the handler name the failing migration; while it is still null, the error came
            // from connecting, locking or the version table.
            current = &migration;
            pqxx::work tx(conn);
            tx.exec(std::string(migration.sql));
            // In the same transaction as the migration's SQL, so a version is recorded exactly
            // when its changes are kept.
            tx.exec_params("INSERT INTO schema_version (version, name) VALUES ($1, $2)",
                           migration.number, std::string(migration.name));
            tx.commit();
            applied.emplace_back(migration.name);
        }
        return applied;
    } catch (const std::exception& e) {
        if (current != nullptr)
            return std::unexpected(
                fmt::format("migration {}.sql failed: {}", current->name, first_line(e.what())));
        return std::unexpected(first_line(e.what()));
    }
}

}  // namespace brenvika::db
