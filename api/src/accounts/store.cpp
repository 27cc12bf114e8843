/*
 * Reads and writes the accounts, their dated notes, earlier trade figures and risk through named
 * prepared statements. Each method passes a statement's name and values to the transaction tx_,
 * and PostgreSQL does the filtering, sums and JSON building, so C++ mostly parses one text column.
 * The statements must be prepared under these names before a method runs, and statements() hands
 * out the list of them. Queries given a company id check ownership themselves; those given an
 * account id alone rely on the caller to have settled it, for example through find or lock_state
 * in the same transaction.
 */
#include "accounts/store.hpp"

namespace brenvika::accounts {

namespace {

// The column is pasted between string literals, so it must itself be a literal. AT TIME ZONE turns
// the instant into UTC wall time before formatting; without it the session's time zone would be
// printed under a "Z". The quoted T and Z are copied as they stand, and a null time stays null.
#define UTC(col) "to_char(" col " AT TIME ZONE 'UTC', 'YYYY-MM-DD\"T\"HH24:MI:SS.US\"Z\"')"

// Needs the accounts row under the alias a, which is why the insert and update below also name
// their table "AS a". Find, list, insert and replace share it, so a field added here appears in
// the answers of all four. The macro ends without a cast: each user adds ::text for parsing, or
// ::jsonb to merge more keys.
#define ACCOUNT_JSON                                                                           \
    "json_build_object('id', a.id, 'name', a.name, 'type', a.type, 'code', a.code,"            \
    " 'phone', a.phone, 'address', a.address, 'region_code', a.region_code, 'notes', a.notes," \
    " 'linked_partner_company_id', a.linked_partner_company_id,"                               \
    " 'notifications_muted', a.notifications_muted, 'risk_exempt', a.risk_exempt,"             \
    " 'risk_term_days', a.risk_term_days, 'is_archived', a.is_archived,"                       \
    " 'is_system', a.is_system, 'linked_company_id', NULL::uuid,"                              \
    " 'created_at', " UTC("a.created_at") ")"

// The company is part of the condition, so an account of another company gives no row, just like
// an id that does not exist.
constexpr db::Statement kFind{"accounts.find",
                              "SELECT " ACCOUNT_JSON
                              "::text FROM accounts a"
                              " WHERE a.id = $2::uuid AND a.company_id = $1::uuid"};

// Searches match any part of the name, code, phone or region code as typed ("%" and "_" are plain
// characters to strpos). Sorts: the newest activity, the best customer (net labour), the longest
// quiet debt, or the name; the name and id break ties so that pages never overlap. Only the rows
// of the page are written out as records.
constexpr db::Statement kList{
    "accounts.list",
    "WITH r AS ("
    " SELECT a.id, lower(a.name) AS n, f.*,"
    "  CASE WHEN f.gold < 0 THEN 'receivable' WHEN f.gold > 0 THEN 'payable' ELSE 'none' END AS dir,"
    "  floor(extract(epoch FROM now() - f.last_activity_at) / 86400)::integer AS days"
    " FROM accounts a JOIN account_figures($1::uuid) f ON f.account_id = a.id"
    " WHERE a.company_id = $1::uuid AND ($2::text IS NULL OR a.type = $2)"
    "  AND ($3::boolean IS NULL OR a.is_archived = $3::boolean)"
    "  AND ($4::text IS NULL OR strpos(lower(a.name), lower($4)) > 0"
    "       OR strpos(lower(COALESCE(a.code, '')), lower($4)) > 0"
    "       OR strpos(COALESCE(a.phone, ''), $4) > 0"
    "       OR strpos(lower(COALESCE(a.region_code, '')), lower($4)) > 0)"
    "  AND ($7::boolean IS NULL OR f.any_balance = $7::boolean)"
    "  AND ($8::boolean IS NULL OR a.is_system = $8::boolean)"
    "  AND NOT ($10::boolean AND a.type IN ('BRANCH', 'HEADQUARTERS'))"
    "), d AS ("
    " SELECT r.* FROM r WHERE $9::text[] IS NULL OR r.dir = ANY ($9::text[])"
    "), o AS ("
    " SELECT d.*, row_number() OVER (ORDER BY"
    "  CASE WHEN $11 = 'last_activity' THEN d.last_activity_at END DESC NULLS LAST,"
    "  CASE WHEN $11 = 'vip' THEN d.labor_has_net END DESC NULLS LAST,"
    "  CASE WHEN $11 = 'overdue' THEN d.dir <> 'none' END DESC,"
    "  CASE WHEN $11 = 'overdue' THEN d.days END DESC NULLS LAST,"
    "  d.n, d.id) AS rn FROM d"
    "), p AS ("
    " SELECT o.* FROM o WHERE o.rn > $6::bigint AND ($5::bigint IS NULL OR o.rn <= $6::bigint + $5::bigint)"
    ")"
    " SELECT (SELECT COALESCE(json_agg(" ACCOUNT_JSON "::jsonb || jsonb_build_object("
    "   'snapshots', CASE WHEN $12::boolean THEN f.snapshots END,"
    "   'labor_has_net', f.labor_has_net,"
    "   'intercompany_net', CASE WHEN a.type IN ('BRANCH', 'HEADQUARTERS') THEN f.gold ELSE 0 END,"
    "   'last_activity_at', " UTC("f.last_activity_at") ","
    "   'last_given_at', " UTC("f.last_given_at") ","
    "   'last_taken_at', " UTC("f.last_taken_at") ","
    "   'tier', f.tier, 'tier_score', f.tier_score,"
    "   'net_direction', f.dir, 'days_since_activity', f.days) ORDER BY f.rn), '[]')"
    "  FROM p f JOIN accounts a ON a.id = f.id)::text, (SELECT count(*) FROM d)"};

// The balances of one account, and for a branch or the head office its gold flows with it.
constexpr db::Statement kBalance{
    "accounts.balance",
    "WITH b AS (SELECT p.unit, -sum(p.amount) AS balance FROM postings p"
    "           WHERE p.account_id = $2::uuid GROUP BY p.unit),"
    " g AS (SELECT f.type, f.in_fine, f.out_fine FROM ledger_gold_facts f"
    "       JOIN transactions t ON t.id = f.transaction_id"
    "       WHERE t.account_id = $2::uuid AND f.type LIKE 'INTERCOMPANY%')"
    " SELECT json_strip_nulls(json_build_object("
    "  'snapshots', COALESCE((SELECT json_agg(json_build_object('unit', b.unit, 'balance',"
    "    b.balance, 'direction', CASE WHEN b.balance < 0 THEN 'receivable' ELSE 'payable' END)"
    "    ORDER BY b.unit <> 'GOLD_HAS', b.unit) FROM b WHERE b.balance <> 0), '[]'),"
    "  'net_direction', COALESCE((SELECT CASE WHEN b.balance < 0 THEN 'receivable'"
    "    WHEN b.balance > 0 THEN 'payable' END FROM b WHERE b.unit = 'GOLD_HAS'), 'none'),"
    "  'intercompany_summary', CASE WHEN a.type IN ('BRANCH', 'HEADQUARTERS') THEN ("
    "   SELECT json_build_object("
    "    'total_in', COALESCE(sum(g.in_fine) FILTER (WHERE g.type LIKE '%TRANSFER%'), 0),"
    "    'total_out', COALESCE(sum(g.out_fine) FILTER (WHERE g.type LIKE '%TRANSFER%'), 0),"
    "    'net', COALESCE(sum(g.in_fine - g.out_fine) FILTER (WHERE g.type LIKE '%TRANSFER%'), 0),"
    "    'profit', COALESCE(sum(g.in_fine + g.out_fine) FILTER (WHERE g.type LIKE '%PROFIT%'), 0),"
    "    'loss', COALESCE(sum(g.in_fine + g.out_fine) FILTER (WHERE g.type LIKE '%LOSS%'), 0))"
    "   FROM g) END))::text"
    " FROM accounts a WHERE a.id = $2::uuid AND a.company_id = $1::uuid"};

// EXISTS gives one row whether or not the code is found, which is what exec_prepared1 in
// type_exists needs.
constexpr db::Statement kTypeExists{"accounts.type_exists",
                                    "SELECT EXISTS (SELECT 1 FROM account_types WHERE code = $1)"};

// The partner company a link points at, and who else of the company already links it.
constexpr db::Statement kPartner{
    "accounts.partner",
    "SELECT c.discoverable,"
    " (SELECT a.id FROM accounts a WHERE a.company_id = $1::uuid"
    "  AND a.linked_partner_company_id = c.id AND a.id IS DISTINCT FROM $3::uuid)"
    " FROM companies c WHERE c.id = $2::uuid AND NOT c.is_archived"};

// RETURNING reads the row as stored, so the answer carries the id and the other values the
// database fills in, with no second query.
constexpr db::Statement kInsert{
    "accounts.insert",
    "INSERT INTO accounts AS a (company_id, name, type, phone, address, region_code, code, notes,"
    " linked_partner_company_id, notifications_muted, risk_exempt, risk_term_days)"
    " VALUES ($1::uuid, $2, $3, $4, $5, $6, $7, $8, $9::uuid, $10::boolean, $11::boolean,"
    " $12::integer) RETURNING " ACCOUNT_JSON "::text"};

// Every column of the form is overwritten, so an optional value that is absent becomes NULL rather
// than keeping its old content. is_archived and is_system are not touched here. No row comes back
// when the account is not the company's.
constexpr db::Statement kReplace{
    "accounts.replace",
    "UPDATE accounts AS a SET name = $3, type = $4, phone = $5, address = $6, region_code = $7,"
    " code = $8, notes = $9, linked_partner_company_id = $10::uuid,"
    " notifications_muted = $11::boolean, risk_exempt = $12::boolean,"
    " risk_term_days = $13::integer, updated_at = now()"
    " WHERE a.id = $2::uuid AND a.company_id = $1::uuid RETURNING " ACCOUNT_JSON "::text"};

// A balance in any unit counts, whichever way it leans.
constexpr db::Statement kLockState{
    "accounts.lock_state",
    "SELECT a.is_system, a.is_archived,"
    " EXISTS (SELECT 1 FROM postings p WHERE p.account_id = a.id GROUP BY p.unit"
    "         HAVING sum(p.amount) <> 0),"
    " a.linked_partner_company_id IS NOT NULL,"
    " (SELECT count(*) FROM transactions t WHERE t.account_id = a.id)"
    " FROM accounts a WHERE a.id = $2::uuid AND a.company_id = $1::uuid FOR UPDATE"};

// Filters by account id alone, as do the delete, mute and general note statements after it; the
// company must have been checked beforehand.
constexpr db::Statement kSetArchived{
    "accounts.set_archived",
    "UPDATE accounts SET is_archived = $2::boolean, updated_at = now() WHERE id = $1::uuid"};

constexpr db::Statement kDelete{"accounts.delete", "DELETE FROM accounts WHERE id = $1::uuid"};

// The flip happens inside one UPDATE, so two switches at the same time queue on the row and both
// take effect, where a read followed by a write could lose one. RETURNING gives the value after
// the flip.
constexpr db::Statement kToggleMute{
    "accounts.toggle_mute",
    "UPDATE accounts SET notifications_muted = NOT notifications_muted, updated_at = now()"
    " WHERE id = $1::uuid RETURNING notifications_muted"};

// A null $2 clears the note.
constexpr db::Statement kSetNote{
    "accounts.set_note", "UPDATE accounts SET notes = $2, updated_at = now() WHERE id = $1::uuid"};

// Needs the note's row under the alias n, in the insert and update as well as in the page query.
#define NOTE_JSON                                                       \
    "json_build_object('id', n.id, 'body', n.body, 'created_at', " UTC( \
        "n.created_at") ", 'updated_at', " UTC("n.updated_at") ")"

// Newest first; the id breaks ties so pages never overlap.
constexpr db::Statement kNotes{
    "accounts.notes",
    "SELECT COALESCE(json_agg(j ORDER BY c DESC, id DESC), '[]')::text FROM ("
    " SELECT " NOTE_JSON
    " AS j, n.created_at AS c, n.id FROM account_notes n"
    " WHERE n.account_id = $1::uuid ORDER BY n.created_at DESC, n.id DESC"
    " LIMIT $2::bigint OFFSET $3::bigint) p"};

// The author goes into created_by but is not part of the JSON that comes back.
constexpr db::Statement kAddNote{"accounts.add_note",
                                 "INSERT INTO account_notes AS n (account_id, created_by, body)"
                                 " VALUES ($1::uuid, $2::uuid, $3) RETURNING " NOTE_JSON "::text"};

// The note must belong to the given account, so a note id paired with another account changes
// nothing. clock_timestamp() is the actual moment, while now() stands still for a whole
// transaction and would give two edits within one the same time.
constexpr db::Statement kEditNote{
    "accounts.edit_note",
    "UPDATE account_notes AS n SET body = $3, updated_at = clock_timestamp()"
    " WHERE n.id = $2::uuid AND n.account_id = $1::uuid RETURNING " NOTE_JSON "::text"};

// Matches on the note and its account together, for the same reason as the edit.
constexpr db::Statement kRemoveNote{
    "accounts.remove_note",
    "DELETE FROM account_notes WHERE id = $2::uuid AND account_id = $1::uuid"};

// The inner query picks the first 20 by name; the outer aggregate sorts them again because the
// order of a subquery is not a promise to json_agg. Both orders should stay the same. The asking
// company is left out of its own results, and logo_url and city are always null.
constexpr db::Statement kSearchCompanies{
    "accounts.search_companies",
    "SELECT COALESCE(json_agg(json_build_object('id', c.id, 'name', c.name, 'logo_url', NULL,"
    " 'city', NULL) ORDER BY lower(c.name), c.id), '[]')::text FROM ("
    " SELECT c.id, c.name FROM companies c WHERE c.discoverable AND NOT c.is_archived"
    " AND c.id <> $1::uuid AND strpos(lower(c.name), lower($2)) > 0"
    " ORDER BY lower(c.name), c.id LIMIT 20) c"};

// A company that is not discoverable can still be named to a company that has an account linked to
// it, so an existing link keeps its name. Unlike the search, this does not leave out archived
// companies.
constexpr db::Statement kPublicName{
    "accounts.public_name",
    "SELECT json_build_object('name', c.name, 'logo_url', NULL)::text FROM companies c"
    " WHERE c.id = $2::uuid AND (c.discoverable OR EXISTS (SELECT 1 FROM accounts a"
    " WHERE a.company_id = $1::uuid AND a.linked_partner_company_id = c.id))"};

// Needs the record under the alias l; the read and the save share it so that both answer in the
// same shape.
#define LEGACY_JSON                                                                      \
    "json_build_object('as_of_date', l.as_of_date, 'prev_labor_has_grams',"              \
    " l.prev_labor_has_grams, 'prev_labor_tl', l.prev_labor_tl,"                         \
    " 'prev_trade_volume_has_grams', l.prev_trade_volume_has_grams,"                     \
    " 'prev_trade_volume_tl', l.prev_trade_volume_tl, 'prev_tx_count', l.prev_tx_count," \
    " 'note', l.note)"

constexpr db::Statement kLegacy{"accounts.legacy",
                                "SELECT " LEGACY_JSON
                                "::text FROM account_legacy_trade l WHERE l.account_id = $1::uuid"};

// One record per account: ON CONFLICT relies on account_id being unique in the table. A second
// save replaces every field with the proposed row (EXCLUDED), nulls included, so nothing of the
// earlier record survives by being left out.
constexpr db::Statement kSaveLegacy{
    "accounts.save_legacy",
    "INSERT INTO account_legacy_trade AS l (account_id, as_of_date, prev_labor_has_grams,"
    " prev_labor_tl, prev_trade_volume_has_grams, prev_trade_volume_tl, prev_tx_count, note)"
    " VALUES ($1::uuid, $2::date, $3::numeric, $4::numeric, $5::numeric, $6::numeric,"
    " $7::integer, $8) ON CONFLICT (account_id) DO UPDATE SET as_of_date = EXCLUDED.as_of_date,"
    " prev_labor_has_grams = EXCLUDED.prev_labor_has_grams,"
    " prev_labor_tl = EXCLUDED.prev_labor_tl,"
    " prev_trade_volume_has_grams = EXCLUDED.prev_trade_volume_has_grams,"
    " prev_trade_volume_tl = EXCLUDED.prev_trade_volume_tl,"
    " prev_tx_count = EXCLUDED.prev_tx_count, note = EXCLUDED.note, updated_at = now()"
    " RETURNING " LEGACY_JSON "::text"};

constexpr db::Statement kDropLegacy{"accounts.drop_legacy",
                                    "DELETE FROM account_legacy_trade WHERE account_id = $1::uuid"};

constexpr db::Statement kTrade{"accounts.trade", "SELECT account_trade($1::uuid)::text"};

constexpr db::Statement kSummary{"accounts.summary",
                                 "SELECT account_summary($1::uuid, $2::text)::text"};

// The customers with the most net labour (charged on gold given less charged on gold taken), read
// from the sums the database keeps of the accrual postings (1410 and the accrual side of 3010);
// the tier and its score as the account figures give them. Only customers with labour to their
// name are ranked.
constexpr db::Statement kTop{"accounts.top", R"sql(
    WITH labour AS (
        SELECT s.account_id, sum(s.amount) AS net FROM vault_balance_sums s
        WHERE s.company_id = $1::uuid AND s.accrual AND s.unit = 'GOLD_HAS'
          AND s.ledger_code IN ('1410', '3010')
        GROUP BY s.account_id
    ), ranked AS (
        SELECT a.id, a.name, l.net,
               CASE WHEN l.net >= c.tier_floor_platinum_gr THEN 'platinum'
                    WHEN l.net >= c.tier_floor_gold_gr THEN 'gold'
                    WHEN l.net >= c.tier_floor_silver_gr THEN 'silver'
                    ELSE 'bronze' END AS tier,
               least(100, greatest(0, round(100 * l.net / c.tier_floor_platinum_gr)))::integer
                   AS score,
               row_number() OVER (ORDER BY l.net DESC, lower(a.name), a.id) AS rank
        FROM labour l JOIN accounts a ON a.id = l.account_id
        JOIN companies c ON c.id = a.company_id
        WHERE a.company_id = $1::uuid AND a.type = 'CUSTOMER' AND NOT a.is_archived
          AND l.net > 0
    )
    SELECT COALESCE(json_agg(json_build_object(
               'id', id, 'name', name, 'tier', tier,
               'tier_label', CASE tier WHEN 'platinum' THEN 'Platin Müşteri'
                                       WHEN 'gold' THEN 'Altın Müşteri'
                                       WHEN 'silver' THEN 'Gümüş Müşteri'
                                       ELSE 'Bronz Müşteri' END,
               'tier_score', score, 'tier_rank', rank, 'labor_has_net', net) ORDER BY rank),
           '[]')::text
    FROM ranked WHERE rank <= $2::bigint
)sql"};

// The result is an array even when $2 names one account, and an empty array when the function
// gives no rows. Sorting by account id keeps the order steady between calls.
constexpr db::Statement kRisk{"accounts.risk",
                              "SELECT COALESCE(json_agg(r.risk ORDER BY r.account_id), '[]')::text"
                              " FROM account_risk($1::uuid, $2::uuid, $3::timestamptz) r"};

// Every account's risk is one large query run often: compiling it to machine code costs more
// than it saves each time, and its sorts fit in memory with a little more room.
constexpr db::Statement kRiskSettings{
    "accounts.risk_settings",
    "SELECT set_config('jit', 'off', true), set_config('work_mem', '32MB', true)"};

// ->> turns both a missing key and a JSON null into SQL NULL, so accounts without a score are left
// out of "scored". The bands are counted separately: accounts with scores in KRITIK, RISKLI and
// some other band, plus one without score or band, give scored 3, critical 1, risky 1. With no
// accounts the counts are zeros, still in one row.
constexpr db::Statement kRiskCounts{
    "accounts.risk_counts",
    "SELECT json_build_object('scored', count(*) FILTER (WHERE r.risk->>'score' IS NOT NULL),"
    " 'critical', count(*) FILTER (WHERE r.risk->>'band' = 'KRITIK'),"
    " 'risky', count(*) FILTER (WHERE r.risk->>'band' = 'RISKLI'))::text"
    " FROM account_risk($1::uuid, NULL, $2::timestamptz) r"};

// The methods reach a statement only by its name, so a new one must be added here as well or
// statements() will not offer it for preparing. The order within the list does not matter to the
// methods.
constexpr db::Statement kStatements[] = {
    kRiskSettings, kTop,      kRiskCounts,  kRisk,       kSummary, kSearchCompanies,
    kPublicName,   kLegacy,   kSaveLegacy,  kDropLegacy, kTrade,   kPartner,
    kFind,         kList,     kBalance,     kTypeExists, kInsert,  kReplace,
    kLockState,    kDelete,   kSetArchived, kToggleMute, kSetNote, kNotes,
    kAddNote,      kEditNote, kRemoveNote};

// The libpqxx calls need a null-terminated name, which a std::string guarantees; the temporary
// lives until the end of the call it is passed to.
std::string name(const db::Statement& s) {
    return std::string(s.name);
}

// Turns the number into text so that an absent term travels as NULL like the optional texts; the
// SQL casts it back to integer. Presence is what is tested, so a term of 0 is sent as "0" and
// stays different from no term.
std::optional<std::string> term_text(const AccountForm& f) {
    if (!f.risk_term_days)
        return std::nullopt;
    return std::to_string(*f.risk_term_days);
}

}  // namespace

// The span points at a constant array that lives as long as the program, so it may be kept.
std::span<const db::Statement> AccountStore::statements() {
    return kStatements;
}

std::optional<http::Json> AccountStore::find(const std::string& company_id, const std::string& id) {
    const auto rows = tx_.exec_prepared(name(kFind), company_id, id);
    if (rows.empty())
        return std::nullopt;
    return http::Json::parse(rows[0][0].as<std::string>());
}

// Returns one page and the number of accounts that match before paging. The query narrows in
// stages: r joins the figures and applies the filters, d applies the direction, o numbers the rows
// in the chosen order, p cuts the page. Offset 20 with limit 10 keeps rows 21 to 30, while the
// count is taken from d and so ignores the page. A null parameter switches its filter off.
std::pair<http::Json, long long> AccountStore::list(const std::string& company_id,
                                                    const AccountQuery& q) {
    // Keeps three states apart: absent becomes NULL and does not filter, while false becomes
    // "false" and asks for the rows where the flag is not set.
    const auto flag = [](std::optional<bool> b) -> std::optional<std::string> {
        if (!b)
            return std::nullopt;
        return *b ? "true" : "false";
    };
    // Stays NULL when no direction is asked for. An empty array "{}" would not do, since nothing
    // equals ANY of an empty array and the list would come back empty.
    std::optional<std::string> directions;
    if (!q.directions.empty()) {
        // Only "payable" and "receivable" reach here: the literal needs no quoting.
        directions = "{";
        // The text holds just "{" before the first entry, so the size test puts commas between
        // entries only: payable and receivable give "{payable,receivable}".
        for (const auto& d : q.directions)
            *directions += (directions->size() > 1 ? "," : "") + d;
        *directions += "}";
    }
    // No limit: every account, as a caller that maps ids to accounts needs them.
    const std::optional<std::string> limit =
        q.limit > 0 ? std::optional<std::string>(std::to_string(q.limit)) : std::nullopt;
    // The values are matched by position to $1 through $12, so they must move together with the
    // SQL. A sort_by other than last_activity, vip or overdue leaves the CASE keys null and the
    // order falls to name, then id. Without include_balance the snapshots key is still there,
    // holding null.
    const auto row = tx_.exec_prepared1(
        name(kList), company_id, db::nullable(q.type), db::nullable(flag(q.is_archived)),
        db::nullable(q.search), db::nullable(limit), q.offset, db::nullable(flag(q.has_balance)),
        db::nullable(flag(q.is_system)), db::nullable(directions), q.exclude_intercompany,
        q.sort_by, q.include_balance);
    // Both columns come from subqueries, so there is one row in any case: a page past the end
    // gives an empty array beside the true count.
    return {http::Json::parse(row[0].as<std::string>()), row[1].as<long long>()};
}

// The sign is turned: a balance is minus the sum of the account's postings. Postings of 5 and -2
// in GOLD_HAS sum to 3, so the balance is -3 and the direction "receivable". Units that come to
// zero are dropped and GOLD_HAS is listed first. net_direction looks at GOLD_HAS alone and is
// "none" when that is zero or missing. For types other than BRANCH and HEADQUARTERS
// intercompany_summary is null, and json_strip_nulls takes the key out.
std::optional<http::Json> AccountStore::balance(const std::string& company_id,
                                                const std::string& id) {
    const auto rows = tx_.exec_prepared(name(kBalance), company_id, id);
    if (rows.empty())
        return std::nullopt;
    return http::Json::parse(rows[0][0].as<std::string>());
}

bool AccountStore::type_exists(const std::string& type) {
    return tx_.exec_prepared1(name(kTypeExists), type)[0].as<bool>();
}

// Gives nothing when the partner company does not exist or is archived. account_id is the account
// being edited, whose own link must not count against it. For a new account it is null, and IS
// DISTINCT FROM then holds for every existing account, where a plain <> would match none. The
// inner query may find one account at most, as PostgreSQL raises an error when a scalar subquery
// gives more.
std::optional<PartnerState> AccountStore::partner(const std::string& company_id,
                                                  const std::string& partner_id,
                                                  const std::optional<std::string>& account_id) {
    const auto rows =
        tx_.exec_prepared(name(kPartner), company_id, partner_id, db::nullable(account_id));
    if (rows.empty())
        return std::nullopt;
    // The first value is whether the partner is discoverable, the second whether another account
    // of this company already links it.
    return PartnerState{rows[0][0].as<bool>(), !rows[0][1].is_null()};
}

// The values follow $1 to $12 of kInsert by position; notes, for instance, comes after code, as in
// the column list.
http::Json AccountStore::insert(const std::string& company_id, const AccountForm& f) {
    const auto row = tx_.exec_prepared1(
        name(kInsert), company_id, f.name, f.type, db::nullable(f.phone), db::nullable(f.address),
        db::nullable(f.region_code), db::nullable(f.code), db::nullable(f.notes),
        db::nullable(f.linked_partner_company_id), f.notifications_muted, f.risk_exempt,
        db::nullable(term_text(f)));
    return http::Json::parse(row[0].as<std::string>());
}

// Same fields as insert, shifted by one because the account id takes $2. Nothing comes back when
// the company has no such account, and then nothing was written.
std::optional<http::Json> AccountStore::replace(const std::string& company_id,
                                                const std::string& id, const AccountForm& f) {
    const auto rows = tx_.exec_prepared(
        name(kReplace), company_id, id, f.name, f.type, db::nullable(f.phone),
        db::nullable(f.address), db::nullable(f.region_code), db::nullable(f.code),
        db::nullable(f.notes), db::nullable(f.linked_partner_company_id), f.notifications_muted,
        f.risk_exempt, db::nullable(term_text(f)));
    if (rows.empty())
        return std::nullopt;
    return http::Json::parse(rows[0][0].as<std::string>());
}

// FOR UPDATE holds the account's row until the transaction ends, so another transaction cannot
// change or delete it between this check and the write that depends on it. That works only if both
// run in the same transaction. Sums are taken per unit: 5 and -5 in one unit cancel, but 5 in one
// unit and -5 in another count as an open balance.
std::optional<AccountState> AccountStore::lock_state(const std::string& company_id,
                                                     const std::string& id) {
    const auto rows = tx_.exec_prepared(name(kLockState), company_id, id);
    if (rows.empty())
        return std::nullopt;
    const auto& r = rows[0];
    // Filled by position: system, archived, open balance, linked partner, number of transactions.
    // The SELECT of kLockState and the fields of AccountState must keep the same order.
    return AccountState{r[0].as<bool>(), r[1].as<bool>(), r[2].as<bool>(), r[3].as<bool>(),
                        r[4].as<long long>()};
}

// Sets the given value rather than flipping it, so repeating a call leaves the same state. An
// unknown id updates nothing and raises no error.
void AccountStore::set_archived(const std::string& id, bool archived) {
    tx_.exec_prepared0(name(kSetArchived), id, archived);
}

void AccountStore::remove(const std::string& id) {
    tx_.exec_prepared0(name(kDelete), id);
}

// exec_prepared1 throws unless exactly one row comes back, so an unknown id is an exception here,
// unlike in set_archived or remove.
bool AccountStore::toggle_mute(const std::string& id) {
    return tx_.exec_prepared1(name(kToggleMute), id)[0].as<bool>();
}

void AccountStore::set_general_note(const std::string& id,
                                    const std::optional<std::string>& notes) {
    tx_.exec_prepared0(name(kSetNote), id, db::nullable(notes));
}

// A page past the last note is an empty array, not an error. Offset 20 with limit 20 gives the
// 21st to 40th newest notes.
http::Json AccountStore::notes(const std::string& account_id, long long limit, long long offset) {
    return http::Json::parse(
        tx_.exec_prepared1(name(kNotes), account_id, limit, offset)[0].as<std::string>());
}

http::Json AccountStore::add_note(const std::string& account_id, const std::string& user_id,
                                  const std::string& body) {
    return http::Json::parse(
        tx_.exec_prepared1(name(kAddNote), account_id, user_id, body)[0].as<std::string>());
}

// Nothing comes back when the note does not exist or belongs to another account; the two cases are
// not told apart.
std::optional<http::Json> AccountStore::edit_note(const std::string& account_id,
                                                  const std::string& note_id,
                                                  const std::string& body) {
    const auto rows = tx_.exec_prepared(name(kEditNote), account_id, note_id, body);
    if (rows.empty())
        return std::nullopt;
    return http::Json::parse(rows[0][0].as<std::string>());
}

// The count of deleted rows tells whether there was such a note on this account: 1 gives true, 0
// gives false.
bool AccountStore::remove_note(const std::string& account_id, const std::string& note_id) {
    return tx_.exec_prepared0(name(kRemoveNote), account_id, note_id).affected_rows() > 0;
}

namespace {

// Reads the first column of the first row, which must not be NULL. No row means there is no
// record, and the caller gets nullopt instead of a JSON null.
std::optional<http::Json> maybe_json(const pqxx::result& rows) {
    if (rows.empty())
        return std::nullopt;
    return http::Json::parse(rows[0][0].as<std::string>());
}

}  // namespace

http::Json AccountStore::search_companies(const std::string& company_id, const std::string& q) {
    return http::Json::parse(
        tx_.exec_prepared1(name(kSearchCompanies), company_id, q)[0].as<std::string>());
}

std::optional<http::Json> AccountStore::public_name(const std::string& company_id,
                                                    const std::string& other_id) {
    return maybe_json(tx_.exec_prepared(name(kPublicName), company_id, other_id));
}

std::optional<http::Json> AccountStore::legacy(const std::string& account_id) {
    return maybe_json(tx_.exec_prepared(name(kLegacy), account_id));
}

// Stores what it is given, even a record with every field absent; turning an empty record into
// none is for the caller, through drop_legacy.
http::Json AccountStore::save_legacy(const std::string& account_id, const LegacyTrade& l) {
    return http::Json::parse(
        tx_.exec_prepared1(name(kSaveLegacy), account_id, db::nullable(l.as_of_date),
                           db::nullable(l.prev_labor_has_grams), db::nullable(l.prev_labor_tl),
                           db::nullable(l.prev_trade_volume_has_grams),
                           db::nullable(l.prev_trade_volume_tl), db::nullable(l.prev_tx_count),
                           db::nullable(l.note))[0]
            .as<std::string>());
}

// Deleting where there is no record is no error, so callers need not look first.
void AccountStore::drop_legacy(const std::string& account_id) {
    tx_.exec_prepared0(name(kDropLegacy), account_id);
}

// Ranks are given before the cut and have no ties, so the first 5 of a limit of 10 are the same as
// a limit of 5. The score is the share of the platinum floor held between 0 and 100: with a floor
// of 500, a net of 400 scores 80 and a net of 900 scores 100.
http::Json AccountStore::top(const std::string& company_id, long long limit) {
    return http::Json::parse(
        tx_.exec_prepared1(name(kTop), company_id, limit)[0].as<std::string>());
}

http::Json AccountStore::summary(const std::string& company_id,
                                 const std::optional<std::string>& type) {
    return http::Json::parse(
        tx_.exec_prepared1(name(kSummary), company_id, db::nullable(type))[0].as<std::string>());
}

http::Json AccountStore::risk(const std::string& company_id,
                              const std::optional<std::string>& account_id, const std::string& at) {
    // The settings are local to the transaction, so they must be made on the same tx_ before the
    // query, and they fall away when it ends; until then they hold for its later statements too.
    // The SELECT returns a row, hence plain exec_prepared: exec_prepared0 would throw.
    tx_.exec_prepared(name(kRiskSettings));
    return http::Json::parse(
        tx_.exec_prepared1(name(kRisk), company_id, db::nullable(account_id), at)[0]
            .as<std::string>());
}

// Counts inside the database over the whole company, so the risk records themselves are not sent
// over and parsed. The moment is passed in, so counts and records asked for with the same one are
// measured at the same time.
http::Json AccountStore::risk_counts(const std::string& company_id, const std::string& at) {
    tx_.exec_prepared(name(kRiskSettings));
    return http::Json::parse(
        tx_.exec_prepared1(name(kRiskCounts), company_id, at)[0].as<std::string>());
}

// Takes no company id, so the account must already be known to belong to the caller's company.
http::Json AccountStore::trade(const std::string& account_id) {
    return http::Json::parse(tx_.exec_prepared1(name(kTrade), account_id)[0].as<std::string>());
}

}  // namespace brenvika::accounts
