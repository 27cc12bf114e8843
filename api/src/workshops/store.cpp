/*
 * Turns calls about workshops, their gold movements and weekly balances into prepared PostgreSQL
 * statements, and hands the results back as JSON or small structs. The SQL builds most of the JSON
 * itself, as one text value that the methods only parse, so rules such as pure weight, direction
 * and carry live in the statement texts. The statements must be prepared on the connection, under
 * the names given here, before a method runs. The methods share one caller-owned transaction and
 * never commit, so row locks and writes last or vanish with it. A write that depends on current
 * state calls a locking read first.
 */
#include "workshops/store.hpp"

namespace brenvika::workshops {

namespace {

// The argument must be a string literal, because the macro works by joining adjacent literals at
// compile time. For a timestamptz column the result is fixed-width UTC with microseconds, whatever
// the session time zone: 2025-01-02 03:04:05+03 becomes 2025-01-02T00:04:05.000000Z. The quoted T
// and Z are copied as plain text by to_char.
#define UTC(col) "to_char(" col " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"')"

// Works only where the workshops row carries the alias w, which is why the INSERT and UPDATE below
// also name their table AS w. Sharing one shape keeps reads and RETURNING clauses from drifting
// apart.
#define WORKSHOP_JSON                                                                          \
    "json_build_object('id', w.id, 'name', w.name, 'type', w.type,"                            \
    " 'fire_threshold_pct', w.fire_threshold_pct, 'linked_account_ids', w.linked_account_ids," \
    " 'craftsmen_ids', w.craftsmen_ids, 'is_active', w.is_active,"                             \
    " 'created_at', " UTC("w.created_at") ")"

// Needs the alias m in scope. A query that reads movements through a CTE has to rename that CTE to
// m before using this.
#define MOVEMENT_JSON                                                                           \
    "json_build_object('id', m.id, 'workshop_id', m.workshop_id, 'week_number', m.week_number," \
    " 'week_year', m.week_year, 'direction', m.direction, 'type', m.type,"                      \
    " 'weight_grams', m.weight_grams, 'millesimal_fineness', m.millesimal_fineness,"            \
    " 'pure_gold_grams', m.pure_gold_grams, 'product_name', m.product_name,"                    \
    " 'quantity', m.quantity, 'description', m.description, 'notes', m.notes,"                  \
    " 'created_by', m.created_by, 'created_by_role', m.created_by_role,"                        \
    " 'created_at', " UTC("m.created_at") ")"

// The company is part of the filter, so another company's workshop id gives no row, just like an
// id that does not exist.
constexpr db::Statement kFind{"workshops.find",
                              "SELECT " WORKSHOP_JSON
                              "::text FROM workshops w"
                              " WHERE w.id = $2::uuid AND w.company_id = $1::uuid"};

// json_agg over no rows is NULL, so COALESCE supplies an empty array and the caller can always
// parse the result. A NULL $3 turns the craftsman filter off. The id breaks ties between names
// that differ only in case.
constexpr db::Statement kList{
    "workshops.list",
    "SELECT COALESCE(json_agg(" WORKSHOP_JSON
    " ORDER BY lower(w.name), w.id), '[]')::text"
    " FROM workshops w WHERE w.company_id = $1::uuid AND ($2::boolean OR w.is_active)"
    " AND ($3::uuid IS NULL OR $3::uuid = ANY (w.craftsmen_ids))"};

// FOR UPDATE holds the row until the transaction ends, so what the caller decides from these
// values cannot be changed underneath it. The uuid array leaves as comma-joined text, which
// split() takes apart again.
constexpr db::Statement kLock{
    "workshops.lock",
    "SELECT name, is_active, array_to_string(craftsmen_ids, ','), fire_threshold_pct::float8"
    " FROM workshops WHERE id = $2::uuid AND company_id = $1::uuid FOR UPDATE"};

constexpr db::Statement kInsertAccount{
    "workshops.insert_account",
    "INSERT INTO accounts (company_id, name, type) VALUES ($1::uuid, $2, 'WORKSHOP')"
    " RETURNING id::text"};

// Compares the number of matching rows with the length of the array. An unknown id or one from
// another company makes the count fall short. A repeated id does so too: {a,a} matches one row but
// has cardinality 2, so the answer is false. An empty array gives 0 = 0, which is true.
constexpr db::Statement kAccountsExist{"workshops.accounts_exist",
                                       "SELECT count(*) = cardinality($2::uuid[]) FROM accounts"
                                       " WHERE company_id = $1::uuid AND id = ANY ($2::uuid[])"};

// Same counting as for accounts, with the role as a further condition: an existing user of another
// role makes the answer false.
constexpr db::Statement kCraftsmenExist{
    "workshops.craftsmen_exist",
    "SELECT count(*) = cardinality($2::uuid[]) FROM users"
    " WHERE company_id = $1::uuid AND role = 'CRAFTSMAN' AND id = ANY ($2::uuid[])"};

constexpr db::Statement kInsert{
    "workshops.insert",
    "INSERT INTO workshops AS w (company_id, name, type, fire_threshold_pct, linked_account_ids,"
    " craftsmen_ids) VALUES ($1::uuid, $2, $3, $4::numeric, $5::uuid[], $6::uuid[])"
    " RETURNING " WORKSHOP_JSON "::text"};

// A NULL array parameter falls through COALESCE to the stored value, while an empty array '{}' is
// not NULL and clears the list. The other columns are overwritten on each call, so the form must
// carry their full values.
constexpr db::Statement kUpdate{
    "workshops.update",
    "UPDATE workshops AS w SET name = $3, type = $4, fire_threshold_pct = $5::numeric,"
    " linked_account_ids = COALESCE($6::uuid[], w.linked_account_ids),"
    " craftsmen_ids = COALESCE($7::uuid[], w.craftsmen_ids), updated_at = now()"
    " WHERE w.id = $2::uuid AND w.company_id = $1::uuid RETURNING " WORKSHOP_JSON "::text"};

constexpr db::Statement kSetActive{
    "workshops.set_active",
    "UPDATE workshops SET is_active = $3::boolean, updated_at = now()"
    " WHERE id = $2::uuid AND company_id = $1::uuid"};

// Takes no company, so the caller must have settled that the workshop belongs to it, for example
// through lock() in the same transaction.
constexpr db::Statement kRemove{"workshops.remove", "DELETE FROM workshops WHERE id = $1::uuid"};

// The ISO weeks of the company's own calendar at `now`, and whether the asked week exists (its
// Monday, written back as an ISO week, gives the same week).
constexpr db::Statement kWeekFacts{"workshops.week_facts", R"sql(
    WITH d AS (
        SELECT ($2::timestamptz AT TIME ZONE c.time_zone)::date AS today FROM companies c
        WHERE c.id = $1::uuid
    ), asked AS (
        SELECT to_date(lpad($3::text, 4, '0') || '-' || lpad($4::text, 2, '0') || '-1',
                       'IYYY-IW-ID') AS monday
    )
    SELECT to_char(today, 'IYYY')::int, to_char(today, 'IW')::int,
           to_char(today + 7, 'IYYY')::int, to_char(today + 7, 'IW')::int,
           extract(isodow FROM today) = 6,
           to_char(asked.monday, 'IYYY')::int = $3::int AND to_char(asked.monday, 'IW')::int = $4::int
    FROM d, asked
)sql"};

// The fixed order makes two transactions that lock overlapping sets take the rows in the same
// sequence, so they wait for each other instead of deadlocking.
constexpr db::Statement kLockMovements{
    "workshops.lock_movements",
    "SELECT id::text, workshop_id::text, type, week_year, week_number FROM workshop_movements"
    " WHERE company_id = $1::uuid AND id = ANY ($2::uuid[]) ORDER BY id FOR UPDATE"};

constexpr db::Statement kRemoveMovements{
    "workshops.remove_movements", "DELETE FROM workshop_movements WHERE id = ANY ($1::uuid[])"};

// Direction and pure gold are derived here rather than passed in, so they cannot disagree with the
// type, weight and fineness. DEPOSIT and CARRY_FORWARD count as IN, any other type as OUT.
// Fineness is in parts per thousand: 12.5 g at 585 gives 12.5 * 585 / 1000 = 7.3125 g pure. The
// arithmetic is numeric, so no binary rounding enters.
constexpr db::Statement kInsertMovement{
    "workshops.insert_movement",
    "INSERT INTO workshop_movements (company_id, workshop_id, week_year, week_number, type,"
    " direction, weight_grams, millesimal_fineness, pure_gold_grams, product_name, quantity,"
    " description, notes, created_by, created_by_role, created_at)"
    " VALUES ($1::uuid, $2::uuid, $3::int, $4::int, $5,"
    "  CASE WHEN $5 IN ('DEPOSIT', 'CARRY_FORWARD') THEN 'IN' ELSE 'OUT' END,"
    "  $6::numeric, $7::numeric, round($6::numeric * $7::numeric / 1000, 6), $8, $9::int, $10,"
    "  $11, $12::uuid, $13, $14::timestamptz)"
    " RETURNING id::text"};

constexpr db::Statement kMovementsById{"workshops.movements_by_id",
                                       "SELECT COALESCE(json_agg(" MOVEMENT_JSON
                                       " ORDER BY m.created_at, m.id), '[]')::text"
                                       " FROM workshop_movements m WHERE m.id = ANY ($1::uuid[])"};

// f holds all matching movements and p one page of them, so 'total' counts the whole match and not
// just the page. Ordering by id after created_at keeps pages stable when several movements share a
// timestamp. A NULL year selects all weeks; a year with a NULL week compares against NULL and
// matches nothing, so the two must be given together.
constexpr db::Statement kMovements{
    "workshops.movements",
    "WITH f AS (SELECT * FROM workshop_movements m WHERE m.workshop_id = $1::uuid"
    "  AND ($2::int IS NULL OR (m.week_year = $2::int AND m.week_number = $3::int))),"
    " p AS (SELECT * FROM f m ORDER BY m.created_at, m.id LIMIT $4::bigint OFFSET $5::bigint)"
    " SELECT json_build_object('movements', (SELECT COALESCE(json_agg(" MOVEMENT_JSON
    " ORDER BY m.created_at, m.id), '[]') FROM p m), 'total', (SELECT count(*) FROM f))::text"};

// One row per week: the sums of its movements, then the carry. A week whose craftsman declared
// a carry-over starts from that declaration; any other week starts from the remaining of the
// week before. The received figure holds the scrap: what left the workshop, as product or as
// loss. The scrap rate is the scrap against the gold the workshop had that week.
constexpr db::Statement kWeeklyBalances{"workshops.weekly_balances", R"sql(
    WITH s AS (
        SELECT to_date(lpad(week_year::text, 4, '0') || '-' || lpad(week_number::text, 2, '0')
                       || '-1', 'IYYY-IW-ID') AS monday,
               given, given_gross, received, received_gross, fire,
               CASE WHEN declarations > 0 THEN declared END AS declared
        FROM workshop_week_sums WHERE workshop_id = $2::uuid
    ), today AS (
        SELECT date_trunc('week', $3::timestamptz AT TIME ZONE c.time_zone)::date AS monday
        FROM companies c WHERE c.id = $1::uuid
    ), weeks AS (
        SELECT g::date AS monday
        FROM generate_series((SELECT min(monday) FROM s),
                             greatest((SELECT max(monday) FROM s), (SELECT monday FROM today)),
                             interval '7 days') g
    ), w AS (
        SELECT weeks.monday, COALESCE(s.given, 0) AS given, COALESCE(s.given_gross, 0) AS given_gross,
               COALESCE(s.received, 0) AS received,
               COALESCE(s.received_gross, 0) AS received_gross, COALESCE(s.fire, 0) AS fire,
               s.declared,
               count(s.declared) OVER (ORDER BY weeks.monday) AS run
        FROM weeks LEFT JOIN s ON s.monday = weeks.monday
    ), r AS (
        SELECT *,
               COALESCE(sum(declared) OVER (PARTITION BY run), 0)
                   + sum(given - received) OVER (PARTITION BY run ORDER BY monday)
                   AS remaining
        FROM w
    ), b AS (
        SELECT *, remaining - given + received AS carry FROM r
    )
    SELECT COALESCE(json_agg(json_build_object(
               'id', to_char(monday, 'IYYY') || '-W' || to_char(monday, 'IW'),
               'week_number', to_char(monday, 'IW')::int,
               'week_year', to_char(monday, 'IYYY')::int,
               'carry_forward_pure_grams', round(carry, 4),
               'given_pure_grams', round(given, 4),
               'given_grams', round(given_gross, 4),
               'received_pure_grams', round(received, 4),
               'received_grams', round(received_gross, 4),
               'fire_loss_grams', round(fire, 4),
               'fire_loss_pct', CASE WHEN carry + given > 0
                                     THEN round(fire / (carry + given) * 100, 2) ELSE 0 END,
               'remaining_pure_grams', round(remaining, 4))
           ORDER BY monday DESC), '[]')::text
    FROM b
)sql"};

constexpr db::Statement kNotify{
    "workshops.notify",
    "INSERT INTO notifications (company_id, type, title, body, severity, payload)"
    " VALUES ($1::uuid, $2, $3, $4, $5, $6::jsonb)"};

// Yields an array even when $2 names a single user; an unknown id gives an empty one.
constexpr db::Statement kUsers{
    "workshops.users",
    "SELECT COALESCE(json_agg(json_build_object('id', u.id, 'username', u.username,"
    " 'name', u.name, 'email', u.email, 'role', u.role, 'is_active', u.is_active,"
    " 'created_at', " UTC("u.created_at") ") ORDER BY lower(u.name), u.id), '[]')::text"
    " FROM users u WHERE u.company_id = $1::uuid AND ($2::uuid IS NULL OR u.id = $2::uuid)"};

// A new statement has to be added here as well. statements() hands out just this array, and
// exec_prepared fails for a name that was never prepared on the connection.
constexpr db::Statement kStatements[] = {kFind,
                                         kList,
                                         kLock,
                                         kInsertAccount,
                                         kAccountsExist,
                                         kCraftsmenExist,
                                         kInsert,
                                         kUpdate,
                                         kSetActive,
                                         kRemove,
                                         kWeekFacts,
                                         kLockMovements,
                                         kRemoveMovements,
                                         kInsertMovement,
                                         kMovementsById,
                                         kMovements,
                                         kWeeklyBalances,
                                         kNotify,
                                         kUsers};

// Gives exec_prepared an owned, null-terminated name.
std::string name(const db::Statement& s) {
    return std::string(s.name);
}

// Ids are checked as UUIDs before they reach here.
std::string pg_array(const std::vector<std::string>& items) {
    // Builds the PostgreSQL array literal without quoting or escaping, which works for UUIDs
    // because they hold no comma, brace or quote. Two ids give {a,b} and an empty list gives {}, a
    // valid empty array.
    std::string out = "{";
    for (std::size_t i = 0; i < items.size(); ++i)
        out += (i == 0 ? "" : ",") + items[i];
    return out + "}";
}

// Keeps "absent" apart from "empty": no value stays nullopt and ends up as SQL NULL, while an
// empty list becomes {}. The COALESCE in kUpdate depends on that difference.
std::optional<std::string> maybe_array(const std::optional<std::vector<std::string>>& items) {
    if (!items)
        return std::nullopt;
    return pg_array(*items);
}

template <typename N>
std::optional<std::string> text_of(const std::optional<N>& n) {
    if (!n)
        return std::nullopt;
    return std::to_string(*n);
}

// No row means nothing matched and becomes nullopt. Otherwise the JSON text sits in the first
// column of the first row.
std::optional<http::Json> maybe_json(const pqxx::result& rows) {
    if (rows.empty())
        return std::nullopt;
    return http::Json::parse(rows[0][0].as<std::string>());
}

// Undoes the array_to_string in kLock. Empty text gives an empty list rather than one empty id,
// since the loop never starts.
std::vector<std::string> split(const std::string& joined) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < joined.size()) {
        const auto comma = joined.find(',', at);
        // Passing npos as the length takes everything up to the end, which is how the last id is
        // read. "a,b" gives "a" from position 0, then "b" from position 2.
        out.push_back(joined.substr(at, comma == std::string::npos ? comma : comma - at));
        if (comma == std::string::npos)
            break;
        at = comma + 1;
    }
    return out;
}

}  // namespace

// The span points at a constant with static lifetime, so it stays valid without a store or a
// transaction.
std::span<const db::Statement> WorkshopStore::statements() {
    return kStatements;
}

std::optional<http::Json> WorkshopStore::find(const std::string& company_id,
                                              const std::string& id) {
    return maybe_json(tx_.exec_prepared(name(kFind), company_id, id));
}

http::Json WorkshopStore::list(const std::string& company_id, bool include_inactive,
                               const std::optional<std::string>& craftsman) {
    return http::Json::parse(
        tx_.exec_prepared1(name(kList), company_id, include_inactive, db::nullable(craftsman))[0]
            .as<std::string>());
}

// nullopt means the company has no such workshop, and then no row is locked either. A concurrent
// lock() on the same workshop waits here until the first transaction ends.
std::optional<WorkshopState> WorkshopStore::lock(const std::string& company_id,
                                                 const std::string& id) {
    const auto rows = tx_.exec_prepared(name(kLock), company_id, id);
    if (rows.empty())
        return std::nullopt;
    WorkshopState s;
    s.name = rows[0][0].as<std::string>();
    s.is_active = rows[0][1].as<bool>();
    s.craftsmen_ids = split(rows[0][2].as<std::string>());
    s.fire_threshold_pct = rows[0][3].as<double>();
    return s;
}

// The parameter is called n because `name` would hide the helper of that name used in the body.
// The returned id can go into linked_account_ids before the workshop itself is inserted.
std::string WorkshopStore::insert_account(const std::string& company_id, const std::string& n) {
    return tx_.exec_prepared1(name(kInsertAccount), company_id, n)[0].as<std::string>();
}

bool WorkshopStore::accounts_exist(const std::string& company_id,
                                   const std::vector<std::string>& ids) {
    return tx_.exec_prepared1(name(kAccountsExist), company_id, pg_array(ids))[0].as<bool>();
}

bool WorkshopStore::craftsmen_exist(const std::string& company_id,
                                    const std::vector<std::string>& ids) {
    return tx_.exec_prepared1(name(kCraftsmenExist), company_id, pg_array(ids))[0].as<bool>();
}

// Absent lists are stored as empty arrays, unlike in update(), since a new row has no earlier
// value to keep.
http::Json WorkshopStore::insert(const std::string& company_id, const WorkshopForm& f) {
    return http::Json::parse(
        tx_.exec_prepared1(name(kInsert), company_id, f.name, f.type, f.fire_threshold_pct,
                           pg_array(f.linked_account_ids.value_or(std::vector<std::string>{})),
                           pg_array(f.craftsmen_ids.value_or(std::vector<std::string>{})))[0]
            .as<std::string>());
}

std::optional<http::Json> WorkshopStore::update(const std::string& company_id,
                                                const std::string& id, const WorkshopForm& f) {
    const auto linked = maybe_array(f.linked_account_ids);
    const auto craftsmen = maybe_array(f.craftsmen_ids);
    return maybe_json(tx_.exec_prepared(name(kUpdate), company_id, id, f.name, f.type,
                                        f.fire_threshold_pct, db::nullable(linked),
                                        db::nullable(craftsmen)));
}

// True means the workshop was found, not that its state changed: setting the value it already has
// still counts as an affected row.
bool WorkshopStore::set_active(const std::string& company_id, const std::string& id, bool active) {
    return tx_.exec_prepared0(name(kSetActive), company_id, id, active).affected_rows() > 0;
}

void WorkshopStore::remove(const std::string& id) {
    tx_.exec_prepared0(name(kRemove), id);
}

// Year and week come out as ISO pairs, so the turn of the year is right: on 2025-12-24 the current
// week is 2025 W52 and the next is 2026 W01. Asking for 2025 W53 lands on Monday 2025-12-29, which
// is 2026 W01, so `exists` is false. An unknown company yields no row and exec_prepared1 throws.
// now_utc should carry its offset, as a bare timestamp would be read in the session's time zone.
WeekFacts WorkshopStore::week_facts(const std::string& company_id, const std::string& now_utc,
                                    int year, int week) {
    const auto r = tx_.exec_prepared1(name(kWeekFacts), company_id, now_utc, year, week);
    // Filled by position: the column order of kWeekFacts must match the field order of WeekFacts.
    return {r[0].as<int>(), r[1].as<int>(),  r[2].as<int>(),
            r[3].as<int>(), r[4].as<bool>(), r[5].as<bool>()};
}

// Ids that do not exist or belong to another company are left out without an error, so a caller
// that needs them all has to compare sizes. The rows come back in the statement's order, not in
// the order of `ids`.
std::vector<MovementState> WorkshopStore::lock_movements(const std::string& company_id,
                                                         const std::vector<std::string>& ids) {
    std::vector<MovementState> out;
    for (const auto& r : tx_.exec_prepared(name(kLockMovements), company_id, pg_array(ids)))
        out.push_back({r[0].as<std::string>(), r[1].as<std::string>(), r[2].as<std::string>(),
                       r[3].as<int>(), r[4].as<int>()});
    return out;
}

// Deletes by id alone. Ids taken from the result of lock_movements() are already checked against
// the company and locked.
void WorkshopStore::remove_movements(const std::vector<std::string>& ids) {
    tx_.exec_prepared0(name(kRemoveMovements), pg_array(ids));
}

// Weight and fineness travel as text up to the numeric cast, so they never pass through a double.
// An absent optional is stored as NULL.
std::string WorkshopStore::insert_movement(const std::string& company_id,
                                           const std::string& workshop_id, int year, int week,
                                           const MovementForm& m, const std::string& user_id,
                                           const std::string& role, const std::string& now_utc) {
    return tx_
        .exec_prepared1(name(kInsertMovement), company_id, workshop_id, year, week, m.movement_type,
                        m.weight_grams, m.millesimal_fineness, db::nullable(m.product_name),
                        db::nullable(text_of(m.quantity)), db::nullable(m.description),
                        db::nullable(m.notes), user_id, role, now_utc)[0]
        .as<std::string>();
}

// Ids without a movement are simply missing from the array.
http::Json WorkshopStore::movements_by_id(const std::vector<std::string>& ids) {
    return http::Json::parse(
        tx_.exec_prepared1(name(kMovementsById), pg_array(ids))[0].as<std::string>());
}

http::Json WorkshopStore::movements(const std::string& workshop_id, std::optional<int> year,
                                    std::optional<int> week, long long limit, long long offset) {
    return http::Json::parse(tx_.exec_prepared1(name(kMovements), workshop_id,
                                                db::nullable(text_of(year)),
                                                db::nullable(text_of(week)), limit, offset)[0]
                                 .as<std::string>());
}

// A running count of declarations splits the weeks into runs, and each run sums from its
// declaration, or from 0 before the first one. Say week 1 gives 100 and receives 90, leaving 10.
// Week 2 carries 10, gives 50, receives 55 and leaves 5. Week 3 declares 4 and gives 20: it
// carries 4, not 5, and leaves 24. Weeks without movements still get a row that passes the carry
// on. The company only supplies the time zone; workshop_id alone selects the sums.
http::Json WorkshopStore::weekly_balances(const std::string& company_id,
                                          const std::string& workshop_id,
                                          const std::string& now_utc) {
    return http::Json::parse(
        tx_.exec_prepared1(name(kWeeklyBalances), company_id, workshop_id, now_utc)[0]
            .as<std::string>());
}

// Goes through the whole history because a week's rate depends on the carry from the weeks before
// it. With a carry of 10, 90 given and 3 lost the rate is 3 / 100, so 3.00. A week outside the
// list gives 0, as does one with no gold to measure against. Movements written earlier in this
// transaction are included.
double WorkshopStore::fire_pct(const std::string& company_id, const std::string& workshop_id,
                               const std::string& now_utc, int year, int week) {
    for (const auto& b : weekly_balances(company_id, workshop_id, now_utc))
        if (b["week_year"] == year && b["week_number"] == week)
            return b["fire_loss_pct"].get<double>();
    return 0;
}

void WorkshopStore::notify(const std::string& company_id, const std::string& type,
                           const std::string& title, const std::string& body,
                           const std::string& severity, const http::Json& payload) {
    tx_.exec_prepared0(name(kNotify), company_id, type, title, body, severity, payload.dump());
}

http::Json WorkshopStore::users(const std::string& company_id,
                                const std::optional<std::string>& only) {
    return http::Json::parse(
        tx_.exec_prepared1(name(kUsers), company_id, db::nullable(only))[0].as<std::string>());
}

}  // namespace brenvika::workshops
