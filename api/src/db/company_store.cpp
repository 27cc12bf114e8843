/*
 * Reads and inserts company rows through named prepared statements, all on the transaction the
 * caller supplies, so nothing here commits. Insert and find return the same columns, which one
 * mapper turns into a CompanyRow.
 */
#include "db/company_store.hpp"

namespace brenvika::db {

namespace {

constexpr Statement kAnyExists{"company.any_exists", R"sql(
    SELECT EXISTS (SELECT 1 FROM companies) AS any_exists
)sql"};

// A transaction-level advisory lock: a second caller waits until the first commits or rolls back,
// and there is no unlock call. Every holder must hash the same text to meet on the same key.
constexpr Statement kLockRegistrations{"company.lock_registrations", R"sql(
    SELECT pg_advisory_xact_lock(hashtext('brenvika.registration'))
)sql"};

constexpr Statement kInsert{"company.insert", R"sql(
    INSERT INTO companies (name, base_currency)
    VALUES ($1, $2)
    RETURNING id, parent_company_id, name, base_currency,
              extract(epoch FROM created_at)::bigint AS created_at
)sql"};

constexpr Statement kFind{"company.find", R"sql(
    SELECT id, parent_company_id, name, base_currency,
           extract(epoch FROM created_at)::bigint AS created_at
    FROM companies
    WHERE id = $1
)sql"};

constexpr Statement kStatements[] = {kAnyExists, kLockRegistrations, kInsert, kFind};

std::string name(const Statement& s) {
    return std::string(s.name);
}

}  // namespace

std::span<const Statement> CompanyStore::statements() {
    return kStatements;
}

// The prefix goes before each column name, so "c_" reads "c_id"; a joined query can thus alias its
// company columns and share this mapper.
CompanyRow CompanyStore::from_row(const pqxx::row& row, std::string_view prefix) {
    const auto col = [&](const char* c) { return row[std::string(prefix) + c]; };
    CompanyRow out;
    out.id = col("id").as<std::string>();
    // A company without a parent has NULL here, and converting NULL to a string would throw.
    if (!col("parent_company_id").is_null()) {
        out.parent_company_id = col("parent_company_id").as<std::string>();
    }
    out.name = col("name").as<std::string>();
    out.base_currency = col("base_currency").as<std::string>();
    out.created_at = col("created_at").as<std::int64_t>();
    return out;
}

bool CompanyStore::any_exists() {
    // SELECT EXISTS yields one row even on an empty table, as exec_prepared1 requires.
    return tx_.exec_prepared1(name(kAnyExists))[0].as<bool>();
}

// For the answer of any_exists to hold until an insert, take this lock before asking, in the same
// transaction.
void CompanyStore::lock_registrations() {
    tx_.exec_prepared(name(kLockRegistrations));
}

CompanyRow CompanyStore::insert(std::string_view company_name, std::string_view base_currency) {
    return from_row(
        tx_.exec_prepared1(name(kInsert), std::string(company_name), std::string(base_currency)));
}

std::optional<CompanyRow> CompanyStore::find(std::string_view id) {
    // exec_prepared1 would throw when no row matches; here that is an ordinary result, returned as
    // nullopt.
    const auto result = tx_.exec_prepared(name(kFind), std::string(id));
    if (result.empty())
        return std::nullopt;
    return from_row(result[0]);
}

}  // namespace brenvika::db
