/*
 * Reads and writes user accounts through prepared statements, inside the transaction the caller
 * supplies. The statements are handed out by statements() for every connection to prepare, and the
 * methods then run them by name. Lookup and insert select the same column list, so from_row() can
 * build the result of both; driver exceptions pass through to the caller.
 */
#include "db/user_store.hpp"

namespace brenvika::db {

namespace {

// Has to name every column from_row() reads, or the lookup there throws. created_at becomes whole
// seconds since 1970, which fits the int64_t it is read into.
#define USER_COLUMNS                                                               \
    "id, company_id, username, email, name, role, password_hash, email_verified, " \
    "is_active, extract(epoch FROM created_at)::bigint AS created_at"

constexpr Statement kFindForLogin{"user.find_for_login", "SELECT " USER_COLUMNS R"sql(
    FROM users
    WHERE username = $1 OR email = $1
    LIMIT 1
)sql"};

constexpr Statement kUsernameTaken{"user.username_taken", R"sql(
    SELECT EXISTS (SELECT 1 FROM users WHERE username = $1)
)sql"};

constexpr Statement kEmailTaken{"user.email_taken", R"sql(
    SELECT EXISTS (SELECT 1 FROM users WHERE email = $1)
)sql"};

// RETURNING hands back the stored row, with the values the database filled in itself, such as id
// and created_at, without a second query.
constexpr Statement kInsert{"user.insert", R"sql(
    INSERT INTO users (company_id, username, email, name, role, password_hash, email_verified)
    VALUES ($1, $2, $3, $4, $5, $6, $7)
    RETURNING )sql" USER_COLUMNS};

constexpr Statement kRecordLogin{"user.record_login", R"sql(
    UPDATE users SET last_login_at = now() WHERE id = $1
)sql"};

#undef USER_COLUMNS

// A statement left out of this array is never prepared, and running it by name fails.
constexpr Statement kStatements[] = {kFindForLogin, kUsernameTaken, kEmailTaken, kInsert,
                                     kRecordLogin};

std::string name(const Statement& s) {
    return std::string(s.name);
}

}  // namespace

std::span<const Statement> UserStore::statements() {
    return kStatements;
}

// The prefix serves queries that rename the columns: with "u_", id is read from "u_id". The calls
// here rely on the default.
UserRow UserStore::from_row(const pqxx::row& row, std::string_view prefix) {
    const auto col = [&](const char* c) { return row[std::string(prefix) + c]; };
    UserRow out;
    out.id = col("id").as<std::string>();
    out.company_id = col("company_id").as<std::string>();
    out.username = col("username").as<std::string>();
    // Converting NULL to a string throws, so both nullable columns are tested first and otherwise
    // keep the field's default.
    if (!col("email").is_null())
        out.email = col("email").as<std::string>();
    out.name = col("name").as<std::string>();
    out.role = col("role").as<std::string>();
    if (!col("password_hash").is_null())
        out.password_hash = col("password_hash").as<std::string>();
    out.email_verified = col("email_verified").as<bool>();
    out.is_active = col("is_active").as<bool>();
    out.created_at = col("created_at").as<std::int64_t>();
    return out;
}

std::optional<UserRow> UserStore::find_for_login(std::string_view identity) {
    const auto result = tx_.exec_prepared(name(kFindForLogin), std::string(identity));
    if (result.empty())
        return std::nullopt;
    return from_row(result[0]);
}

bool UserStore::username_taken(std::string_view username) {
    // SELECT EXISTS yields one row whether or not a user matches, as exec_prepared1 demands.
    return tx_.exec_prepared1(name(kUsernameTaken), std::string(username))[0].as<bool>();
}

bool UserStore::email_taken(std::string_view email) {
    return tx_.exec_prepared1(name(kEmailTaken), std::string(email))[0].as<bool>();
}

UserRow UserStore::insert(const NewUser& user) {
    return from_row(tx_.exec_prepared1(name(kInsert), user.company_id, user.username,
                                       nullable(user.email), user.name, user.role,
                                       nullable(user.password_hash), user.email_verified));
}

void UserStore::record_login(std::string_view user_id) {
    // exec_prepared0 demands a result without rows, which an UPDATE without RETURNING gives even
    // if no user has this id.
    tx_.exec_prepared0(name(kRecordLogin), std::string(user_id));
}

}  // namespace brenvika::db
