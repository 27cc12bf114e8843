/*
 * Reads and writes company rows through prepared statements on the caller's transaction, so
 * nothing lasts until that transaction commits. A registration calls lock_registrations() first,
 * then makes its checks, then inserts.
 */
#include "auth/company_store.hpp"

namespace brenvika::auth {

namespace {

constexpr db::Statement kAnyExists{"company.any_exists", R"sql(
    SELECT EXISTS (SELECT 1 FROM companies) AS any_exists
)sql"};

// A transaction-level advisory lock: PostgreSQL frees it at commit or rollback, and there is no
// unlock call. It locks no table, so it holds back only code that takes the same key.
constexpr db::Statement kLockRegistrations{"company.lock_registrations", R"sql(
    SELECT pg_advisory_xact_lock(hashtext('brenvika.registration'))
)sql"};

constexpr db::Statement kInsert{"company.insert", R"sql(
    INSERT INTO companies (name, base_currency)
    VALUES ($1, $2)
    RETURNING id, parent_company_id, name, base_currency,
              extract(epoch FROM created_at)::bigint AS created_at
)sql"};

// Compared as text: the value comes from a request header and need not be a uuid.
constexpr db::Statement kIsBranchOf{"company.is_branch_of", R"sql(
    SELECT EXISTS (
        SELECT 1 FROM companies WHERE id::text = $1 AND parent_company_id::text = $2
    ) AS is_branch
)sql"};

constexpr db::Statement kStatements[] = {kAnyExists, kLockRegistrations, kInsert, kIsBranchOf};

std::string name(const db::Statement& s) {
    return std::string(s.name);
}

}  // namespace

std::span<const db::Statement> CompanyStore::statements() {
    return kStatements;
}

// The prefix lets a joined query carry a company beside other columns: with "company_" the id is
// read from "company_id". All five columns must be in the row.
CompanyRow CompanyStore::from_row(const pqxx::row& row, std::string_view prefix) {
    const auto col = [&](const char* c) { return row[std::string(prefix) + c]; };
    CompanyRow out;
    out.id = col("id").as<std::string>();
    if (!col("parent_company_id").is_null()) {
        out.parent_company_id = col("parent_company_id").as<std::string>();
    }
    out.name = col("name").as<std::string>();
    out.base_currency = col("base_currency").as<std::string>();
    out.created_at = col("created_at").as<std::int64_t>();
    return out;
}

bool CompanyStore::any_exists() {
    return tx_.exec_prepared1(name(kAnyExists))[0].as<bool>();
}

void CompanyStore::lock_registrations() {
    tx_.exec_prepared(name(kLockRegistrations));
}

CompanyRow CompanyStore::insert(std::string_view company_name, std::string_view base_currency) {
    return from_row(
        tx_.exec_prepared1(name(kInsert), std::string(company_name), std::string(base_currency)));
}

// The branch comes first and its supposed parent second; both are strings, so swapped arguments
// would compile. A malformed id simply matches nothing and gives false.
bool CompanyStore::is_branch_of(std::string_view branch_id, std::string_view company_id) {
    return tx_.exec_prepared1(name(kIsBranchOf), std::string(branch_id), std::string(company_id))[0]
        .as<bool>();
}

}  // namespace brenvika::auth
