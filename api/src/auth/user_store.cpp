/*
 * Reads and writes rows of the users table through prepared statements, inside a transaction that
 * the caller commits. Statements that return a whole user share one column list, and from_row
 * turns such a row into a UserRow; lookups give nullopt when no row matches. Text is compared
 * exactly as passed, so names and addresses must arrive in the trimmed, lower-case form in which
 * registration keeps them.
 */
#include "auth/user_store.hpp"

namespace brenvika::auth {

namespace {

// A macro, because adjacent string literals are joined at compile time and the statements are
// constexpr. A column added here must also be read in from_row and selected with the u_ prefix in
// the session lookup, or from_row throws there on the unknown column.
#define USER_COLUMNS                                                               \
    "id, company_id, username, email, name, role, password_hash, email_verified, " \
    "is_active, extract(epoch FROM created_at)::bigint AS created_at, google_subject"

// One text is tried as username and as address. Under the registration rules a username is letters
// and digits only while an address contains "@", so the same text cannot be both.
constexpr db::Statement kFindForLogin{"user.find_for_login", "SELECT " USER_COLUMNS R"sql(
    FROM users
    WHERE username = $1 OR email = $1
    LIMIT 1
)sql"};

constexpr db::Statement kFind{"user.find", "SELECT " USER_COLUMNS R"sql(
    FROM users WHERE id = $1
)sql"};

constexpr db::Statement kFindByUsername{"user.find_by_username", "SELECT " USER_COLUMNS R"sql(
    FROM users WHERE username = $1
)sql"};

constexpr db::Statement kFindByEmail{"user.find_by_email", "SELECT " USER_COLUMNS R"sql(
    FROM users WHERE email = $1
)sql"};

constexpr db::Statement kFindByGoogleSubject{"user.find_by_google_subject",
                                             "SELECT " USER_COLUMNS R"sql(
    FROM users WHERE google_subject = $1
)sql"};

constexpr db::Statement kUsernameTaken{"user.username_taken", R"sql(
    SELECT EXISTS (SELECT 1 FROM users WHERE username = $1)
)sql"};

constexpr db::Statement kEmailTaken{"user.email_taken", R"sql(
    SELECT EXISTS (SELECT 1 FROM users WHERE email = $1)
)sql"};

// is_active and created_at are not in the list, so the database fills them in; RETURNING brings
// them back with the new id.
constexpr db::Statement kInsert{"user.insert", R"sql(
    INSERT INTO users (company_id, username, email, name, role, password_hash, email_verified,
                       google_subject)
    VALUES ($1, $2, $3, $4, $5, $6, $7, $8)
    RETURNING )sql" USER_COLUMNS};

// Unlike the updates below, a login leaves updated_at alone.
constexpr db::Statement kRecordLogin{"user.record_login", R"sql(
    UPDATE users SET last_login_at = now() WHERE id = $1
)sql"};

// Changes the hash only. Ending the user's sessions is a separate step, SessionStore::revoke_all.
constexpr db::Statement kSetPassword{"user.set_password", R"sql(
    UPDATE users SET password_hash = $2, updated_at = now() WHERE id = $1
)sql"};

constexpr db::Statement kLinkGoogle{"user.link_google", R"sql(
    UPDATE users SET google_subject = $2, updated_at = now() WHERE id = $1
)sql"};

// The address must still be the one that was confirmed; if the user's address has changed since,
// no row matches and the new one stays unverified. Confirming the same address twice matches
// again.
constexpr db::Statement kMarkEmailVerified{"user.mark_email_verified", R"sql(
    UPDATE users SET email_verified = true, updated_at = now() WHERE id = $1 AND email = $2
)sql"};

#undef USER_COLUMNS

// Statements are looked up by name when run, so each one defined above has to be listed here too.
constexpr db::Statement kStatements[] = {
    kFindForLogin,        kFind,          kFindByUsername, kFindByEmail,
    kFindByGoogleSubject, kUsernameTaken, kEmailTaken,     kInsert,
    kRecordLogin,         kSetPassword,   kLinkGoogle,     kMarkEmailVerified};

std::string name(const db::Statement& s) {
    return std::string(s.name);
}

}  // namespace

std::span<const db::Statement> UserStore::statements() {
    return kStatements;
}

UserRow UserStore::from_row(const pqxx::row& row, std::string_view prefix) {
    // With the prefix "u_", col("id") reads "u_id"; with an empty prefix it reads "id". This lets
    // the same code decode a plain user row and a joined one.
    const auto col = [&](const char* c) { return row[std::string(prefix) + c]; };
    UserRow out;
    out.id = col("id").as<std::string>();
    out.company_id = col("company_id").as<std::string>();
    out.username = col("username").as<std::string>();
    // Converting an SQL null to a string throws in libpqxx, so the three columns that may be null
    // are tested first and otherwise stay empty. A null in any other column is an error.
    if (!col("email").is_null())
        out.email = col("email").as<std::string>();
    out.name = col("name").as<std::string>();
    out.role = col("role").as<std::string>();
    if (!col("password_hash").is_null())
        out.password_hash = col("password_hash").as<std::string>();
    out.email_verified = col("email_verified").as<bool>();
    out.is_active = col("is_active").as<bool>();
    out.created_at = col("created_at").as<std::int64_t>();
    if (!col("google_subject").is_null())
        out.google_subject = col("google_subject").as<std::string>();
    return out;
}

std::optional<UserRow> UserStore::find_for_login(std::string_view identity) {
    const auto result = tx_.exec_prepared(name(kFindForLogin), std::string(identity));
    if (result.empty())
        return std::nullopt;
    return from_row(result[0]);
}

namespace {
// Shared by the lookups by a single key: no row means no user, and only the first row is looked
// at.
std::optional<UserRow> first_user(const pqxx::result& result) {
    if (result.empty())
        return std::nullopt;
    return UserStore::from_row(result[0]);
}
}  // namespace

std::optional<UserRow> UserStore::find(std::string_view id) {
    return first_user(tx_.exec_prepared(name(kFind), std::string(id)));
}

std::optional<UserRow> UserStore::find_by_username(std::string_view username) {
    return first_user(tx_.exec_prepared(name(kFindByUsername), std::string(username)));
}

std::optional<UserRow> UserStore::find_by_email(std::string_view email) {
    return first_user(tx_.exec_prepared(name(kFindByEmail), std::string(email)));
}

std::optional<UserRow> UserStore::find_by_google_subject(std::string_view subject) {
    return first_user(tx_.exec_prepared(name(kFindByGoogleSubject), std::string(subject)));
}

bool UserStore::username_taken(std::string_view username) {
    // SELECT EXISTS gives one row with one boolean whether or not the name is found, which is what
    // exec_prepared1 requires.
    return tx_.exec_prepared1(name(kUsernameTaken), std::string(username))[0].as<bool>();
}

bool UserStore::email_taken(std::string_view email) {
    return tx_.exec_prepared1(name(kEmailTaken), std::string(email))[0].as<bool>();
}

UserRow UserStore::insert(const NewUser& user) {
    // Parameters are bound by position, from company_id as $1 to google_subject as $8, so this
    // order must follow the column list of kInsert. The returned row is the stored one.
    return from_row(tx_.exec_prepared1(name(kInsert), user.company_id, user.username,
                                       db::nullable(user.email), user.name, user.role,
                                       db::nullable(user.password_hash), user.email_verified,
                                       db::nullable(user.google_subject)));
}

void UserStore::record_login(std::string_view user_id) {
    // An id that matches no user updates nothing and raises no error; the same holds for
    // set_password and link_google.
    tx_.exec_prepared0(name(kRecordLogin), std::string(user_id));
}

}  // namespace brenvika::auth

namespace brenvika::auth {

void UserStore::set_password(std::string_view user_id, std::string_view password_hash) {
    // Expects a finished hash and stores the text as it comes, so hashing must be done before the
    // call.
    tx_.exec_prepared0(name(kSetPassword), std::string(user_id), std::string(password_hash));
}

void UserStore::link_google(std::string_view user_id, std::string_view subject) {
    // Replaces any subject already stored for the user, so a caller that must not relink has to
    // check beforehand.
    tx_.exec_prepared0(name(kLinkGoogle), std::string(user_id), std::string(subject));
}

bool UserStore::mark_email_verified(std::string_view user_id, std::string_view email) {
    // Uses plain exec_prepared because the number of changed rows is the answer: 1 when the id and
    // address belong together, 0 when the user is unknown or has another address.
    return tx_.exec_prepared(name(kMarkEmailVerified), std::string(user_id), std::string(email))
               .affected_rows() == 1;
}

}  // namespace brenvika::auth
