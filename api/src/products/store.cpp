/*
 * Runs the SQL for product names and labour rates inside a transaction that the caller owns;
 * nothing here commits or aborts it. Each statement is a named constant, and the methods run it by
 * name, with arguments in the order of its $ parameters. PostgreSQL builds the JSON replies as
 * text and the methods parse them. Reading, changing and deleting rates filters by account and not
 * by company, so account_exists has to be asked first.
 */
#include "products/store.hpp"

namespace brenvika::products {

namespace {

// Shared by kSearch and kCount, so the total counts the same rows that the pages are cut from. It
// is a macro because it is joined to string literals at compile time; both statements must keep
// company as $1 and key as $2. A NULL key lets all names of the company through. strpos takes %
// and _ as plain characters, which LIKE would not.
#define KIND_FILTER                                                                              \
    " FROM product_kinds WHERE company_id = $1::uuid AND ($2::text IS NULL OR strpos(name_key, " \
    "$2) > 0)"

// Ranks first, cuts the page by rank, then aggregates in rank order. For the key "ring", the keys
// "bearing", "ring" and "ringlet" rank as ring 1, ringlet 2, bearing 3, so limit 2 with offset 1
// gives ringlet and bearing. With a NULL key the first two sort terms are NULL for each row, which
// leaves the order to name_key and id. json_agg over no rows is NULL, hence the '[]'.
constexpr db::Statement kSearch{
    "products.search",
    "SELECT COALESCE(json_agg(json_build_object('id', id, 'name', name) ORDER BY rank), '[]')"
    "::text FROM (SELECT id, name, row_number() OVER (ORDER BY name_key = $2 DESC,"
    " starts_with(name_key, $2) DESC, name_key, id) AS rank" KIND_FILTER
    " ORDER BY rank LIMIT $3::bigint OFFSET $4::bigint) k"};

constexpr db::Statement kCount{"products.count", "SELECT count(*)" KIND_FILTER};

// Relies on a unique index over company_id and name_key. On a conflict the stored row keeps its
// spelling and RETURNING yields no row, which json_of turns into nullopt.
constexpr db::Statement kInsert{"products.insert", R"sql(
    INSERT INTO product_kinds (company_id, name, name_key) VALUES ($1::uuid, $2, $3)
    ON CONFLICT (company_id, name_key) DO NOTHING
    RETURNING json_build_object('id', id, 'name', name)::text
)sql"};

constexpr db::Statement kFindByKey{"products.find_by_key", R"sql(
    SELECT json_build_object('id', id, 'name', name)::text FROM product_kinds
    WHERE company_id = $1::uuid AND name_key = $2
)sql"};

constexpr db::Statement kAccountExists{"products.account_exists", R"sql(
    SELECT 1 FROM accounts WHERE id = $2::uuid AND company_id = $1::uuid
)sql"};

// One shape for a rate, so that listing, inserting and updating answer with the same fields.
#define RATE_JSON                                                                         \
    "json_build_object('id', id, 'product_name', product_name, 'millesimal', millesimal," \
    " 'labor_type', labor_type, 'labor_rate', labor_rate)"

constexpr db::Statement kRates{"products.rates", "SELECT COALESCE(json_agg(" RATE_JSON
                                                 " ORDER BY product_name, millesimal), '[]')::text"
                                                 " FROM labor_rates WHERE account_id = $1::uuid"};

// The conflict test sees the rounded value: 750 and 750.001 both become 750.00 and collide, while
// 916.666 is kept as 916.67.
constexpr db::Statement kInsertRate{
    "products.insert_rate",
    "INSERT INTO labor_rates (company_id, account_id, product_name, millesimal, labor_type,"
    " labor_rate) VALUES ($1::uuid, $2::uuid, $3, round($4::numeric, 2), $5, $6::integer)"
    " ON CONFLICT (account_id, product_name, millesimal) DO NOTHING"
    " RETURNING " RATE_JSON "::text"};

// Rounds as the insert and the update do, or a clash such as 750.001 against 750.00 would be
// missed. The EXISTS part makes the result empty when $4 is not a rate of the account, which
// leaves the "not found" answer to the update.
constexpr db::Statement kRateTaken{"products.rate_taken", R"sql(
    SELECT 1 FROM labor_rates
    WHERE account_id = $1::uuid AND product_name = $2 AND millesimal = round($3::numeric, 2)
      AND id::text <> $4
      AND EXISTS (SELECT 1 FROM labor_rates WHERE id::text = $4 AND account_id = $1::uuid)
)sql"};

constexpr db::Statement kUpdateRate{
    "products.update_rate",
    "UPDATE labor_rates SET product_name = $3, millesimal = round($4::numeric, 2),"
    " labor_type = $5, labor_rate = $6::integer"
    " WHERE account_id = $1::uuid AND id = $2::uuid RETURNING " RATE_JSON "::text"};

constexpr db::Statement kDeleteRate{"products.delete_rate", R"sql(
    DELETE FROM labor_rates WHERE account_id = $1::uuid AND id = $2::uuid
)sql"};

// A new statement must be added here too: the methods pass only its name, and exec_prepared works
// only for a name already prepared on the connection.
constexpr db::Statement kStatements[] = {kSearch,        kCount,     kInsert,     kFindByKey,
                                         kAccountExists, kRates,     kInsertRate, kRateTaken,
                                         kUpdateRate,    kDeleteRate};

// A parameter called "name" would hide this function inside a method, which is why insert calls
// its own name_text.
std::string name(const db::Statement& s) {
    return std::string(s.name);
}

using db::nullable;

// Reads only the first column of the first row, so it suits statements that return one JSON text
// for at most one row.
std::optional<http::Json> json_of(const pqxx::result& rows) {
    if (rows.empty())
        return std::nullopt;
    return http::Json::parse(rows[0][0].as<std::string>());
}

}  // namespace

std::span<const db::Statement> ProductStore::statements() {
    return kStatements;
}

// exec_prepared1 throws unless exactly one row comes back. An aggregate without GROUP BY gives one
// row even when no name matches, so that holds here and in count and rates.
http::Json ProductStore::search(const std::string& company_id,
                                const std::optional<std::string>& key, long long limit,
                                long long offset) {
    return http::Json::parse(
        tx_.exec_prepared1(name(kSearch), company_id, nullable(key), limit, offset)[0]
            .as<std::string>());
}

long long ProductStore::count(const std::string& company_id,
                              const std::optional<std::string>& key) {
    return tx_.exec_prepared1(name(kCount), company_id, nullable(key))[0].as<long long>();
}

std::optional<http::Json> ProductStore::insert(const std::string& company_id,
                                               const std::string& name_text,
                                               const std::string& key) {
    return json_of(tx_.exec_prepared(name(kInsert), company_id, name_text, key));
}

http::Json ProductStore::find_by_key(const std::string& company_id, const std::string& key) {
    // Dereferences without a test, so the key must be known to exist. The service calls it only
    // after insert has found the key taken.
    return *json_of(tx_.exec_prepared(name(kFindByKey), company_id, key));
}

bool ProductStore::account_exists(const std::string& company_id, const std::string& account_id) {
    return !tx_.exec_prepared(name(kAccountExists), company_id, account_id).empty();
}

http::Json ProductStore::rates(const std::string& account_id) {
    return http::Json::parse(tx_.exec_prepared1(name(kRates), account_id)[0].as<std::string>());
}

std::optional<http::Json> ProductStore::insert_rate(const std::string& company_id,
                                                    const std::string& account_id,
                                                    const RateForm& f) {
    return json_of(tx_.exec_prepared(name(kInsertRate), company_id, account_id, f.product_name,
                                     f.millesimal, f.labor_type, f.labor_rate));
}

bool ProductStore::rate_taken(const std::string& account_id, const RateForm& f,
                              const std::string& except_id) {
    return !tx_.exec_prepared(name(kRateTaken), account_id, f.product_name, f.millesimal, except_id)
                .empty();
}

std::optional<http::Json> ProductStore::update_rate(const std::string& account_id,
                                                    const std::string& id, const RateForm& f) {
    return json_of(tx_.exec_prepared(name(kUpdateRate), account_id, id, f.product_name,
                                     f.millesimal, f.labor_type, f.labor_rate));
}

bool ProductStore::delete_rate(const std::string& account_id, const std::string& id) {
    // False when the id is unknown or belongs to another account; nothing is deleted then.
    return tx_.exec_prepared(name(kDeleteRate), account_id, id).affected_rows() == 1;
}

}  // namespace brenvika::products
