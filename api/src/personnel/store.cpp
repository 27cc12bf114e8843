/*
 * Runs the staff SQL as prepared statements and lets PostgreSQL build the JSON, which comes back
 * as one text column and is parsed here. Every statement takes the company as $1 and is bound to
 * it; entries are reached through their member, since the advances table is never matched on a
 * company itself. The statements must be prepared on the connection, from the list statements()
 * gives, before a method runs. No matching row comes back as nullopt or false, which the service
 * turns into a 404.
 */
#include "personnel/store.hpp"

namespace brenvika::personnel {

namespace {

// A macro, because the text is pasted between neighbouring string literals to form one constant.
// The statement around it must give the personnel table the alias `p`. Empty phone and notes stay
// in the output as null.
#define MEMBER_JSON                                                                   \
    "json_build_object('id', p.id, 'name', p.name, 'role', p.role, 'phone', p.phone," \
    " 'notes', p.notes, 'weekly_salary_try', p.weekly_salary_try, 'is_active', p.is_active)"

// An entry without notes leaves the field out: a long history is mostly such entries.
#define ENTRY_JSON                                                                       \
    "json_strip_nulls(json_build_object('id', a.id, 'amount', a.amount, 'type', a.type," \
    " 'notes', a.notes, 'date', to_char(a.date, 'YYYY-MM-DD')))"

// A search matches any part of the name, phone or notes as typed ("%" and "_" are plain
// characters to strpos).
constexpr db::Statement kList{
    "personnel.list",
    "SELECT COALESCE(json_agg(" MEMBER_JSON
    " ORDER BY lower(p.name), p.id), '[]')::text"
    " FROM personnel p WHERE p.company_id = $1::uuid AND (NOT $2::boolean OR p.is_active)"
    " AND ($3::text IS NULL OR strpos(lower(p.name), lower($3)) > 0"
    "      OR strpos(COALESCE(p.phone, ''), $3) > 0"
    "      OR strpos(lower(COALESCE(p.notes, '')), lower($3)) > 0)"};

// Has no filter on is_active, so deactivated members are found too.
constexpr db::Statement kFind{"personnel.find",
                              "SELECT " MEMBER_JSON
                              "::text FROM personnel p"
                              " WHERE p.id = $2::uuid AND p.company_id = $1::uuid"};

// The sums have no GROUP BY, so `s` is one row even without entries, and the cross join keeps the
// member with zeros. Advances of 500 and 200 with a deduction of 150 give 700, 150 and a net of
// 550. `s` is not limited to the company, but the outer WHERE yields no row for a member of
// another one.
constexpr db::Statement kWithBalance{
    "personnel.with_balance",
    "WITH s AS (SELECT"
    "  COALESCE(sum(a.amount) FILTER (WHERE a.type = 'ADVANCE'), 0) AS adv,"
    "  COALESCE(sum(a.amount) FILTER (WHERE a.type = 'DEDUCTION'), 0) AS ded"
    "  FROM personnel_advances a WHERE a.personnel_id = $2::uuid)"
    " SELECT json_build_object('personnel', " MEMBER_JSON
    ","
    "  'balance', json_build_object('total_advances', s.adv, 'total_deductions', s.ded,"
    "   'net', s.adv - s.ded))::text"
    " FROM personnel p, s WHERE p.id = $2::uuid AND p.company_id = $1::uuid"};

// Id and active flag are left to the table and read back through RETURNING, so the answer shows
// the row as stored.
constexpr db::Statement kInsert{
    "personnel.insert",
    "INSERT INTO personnel AS p (company_id, name, role, phone, notes, weekly_salary_try)"
    " VALUES ($1::uuid, $2, $3, $4, $5, $6::numeric) RETURNING " MEMBER_JSON "::text"};

// Each form column is written, nulls included, so this is a full replacement and not a merge.
// clock_timestamp() gives the moment of the write rather than the start of the transaction.
constexpr db::Statement kReplace{
    "personnel.replace",
    "UPDATE personnel AS p SET name = $3, role = $4, phone = $5, notes = $6,"
    " weekly_salary_try = $7::numeric, updated_at = clock_timestamp()"
    " WHERE p.id = $2::uuid AND p.company_id = $1::uuid RETURNING " MEMBER_JSON "::text"};

// The WHERE does not compare the old state, so a row that already has it is still updated and
// counted.
constexpr db::Statement kSetActive{
    "personnel.set_active",
    "UPDATE personnel SET is_active = $3::boolean, updated_at = clock_timestamp()"
    " WHERE id = $2::uuid AND company_id = $1::uuid"};

constexpr db::Statement kSetSalary{
    "personnel.set_salary",
    "UPDATE personnel SET weekly_salary_try = $3::numeric, updated_at = clock_timestamp()"
    " WHERE id = $2::uuid AND company_id = $1::uuid"};

// Only active staff count. Without any, the sum would be NULL, so COALESCE makes the total 0 to go
// with the count of 0.
constexpr db::Statement kSummary{
    "personnel.summary",
    "SELECT json_build_object('active_personnel_count', count(*),"
    " 'total_weekly_salary_try', COALESCE(sum(weekly_salary_try), 0))::text"
    " FROM personnel WHERE company_id = $1::uuid AND is_active"};

// The outer query decides whether the member exists and the inner one gathers the entries: an
// unknown member gives no row, one without entries gives '[]'. Creation time and id break ties
// between entries of one day, so the order is the same on each read.
constexpr db::Statement kEntries{
    "personnel.entries", "SELECT (SELECT COALESCE(json_agg(" ENTRY_JSON
                         " ORDER BY a.date DESC, a.created_at DESC, a.id DESC), '[]')"
                         "  FROM personnel_advances a WHERE a.personnel_id = p.id)::text"
                         " FROM personnel p WHERE p.id = $2::uuid AND p.company_id = $1::uuid"};

// Without a date the entry takes the company's day at `now` ($7).
constexpr db::Statement kAddEntry{
    "personnel.add_entry",
    "INSERT INTO personnel_advances AS a (personnel_id, amount, type, notes, date, created_by)"
    " SELECT p.id, $3::numeric, $4, $5,"
    "  COALESCE($6::date, ($7::timestamptz AT TIME ZONE c.time_zone)::date), $8::uuid"
    " FROM personnel p JOIN companies c ON c.id = p.company_id"
    " WHERE p.id = $2::uuid AND p.company_id = $1::uuid RETURNING " ENTRY_JSON "::text"};

// Without a date the entry keeps its own.
constexpr db::Statement kReplaceEntry{
    "personnel.replace_entry",
    "UPDATE personnel_advances AS a SET amount = $4::numeric, type = $5, notes = $6,"
    " date = COALESCE($7::date, a.date)"
    " FROM personnel p WHERE a.id = $3::uuid AND a.personnel_id = p.id AND p.id = $2::uuid"
    " AND p.company_id = $1::uuid RETURNING " ENTRY_JSON "::text"};

// The join to personnel ties the entry to both the member and the company; an entry id alone is
// not enough to delete.
constexpr db::Statement kRemoveEntry{
    "personnel.remove_entry",
    "DELETE FROM personnel_advances a USING personnel p WHERE a.id = $3::uuid"
    " AND a.personnel_id = p.id AND p.id = $2::uuid AND p.company_id = $1::uuid"};

// A new statement must be added here as well, since statements() hands out only this list and
// running an unprepared name fails.
constexpr db::Statement kStatements[] = {kList,    kFind,      kWithBalance,  kInsert,
                                         kReplace, kSetActive, kSetSalary,    kSummary,
                                         kEntries, kAddEntry,  kReplaceEntry, kRemoveEntry};

// pqxx wants a zero-terminated statement name, which a std::string provides.
std::string name(const db::Statement& s) {
    return std::string(s.name);
}

// For statements that give at most one row, with the JSON text in the first column. That column
// must not be NULL, as reading it as a string would throw.
std::optional<http::Json> maybe_json(const pqxx::result& rows) {
    if (rows.empty())
        return std::nullopt;
    return http::Json::parse(rows[0][0].as<std::string>());
}

}  // namespace

// The span points at a constant with static lifetime, so it stays valid for the whole run.
std::span<const db::Statement> PersonnelStore::statements() {
    return kStatements;
}

http::Json PersonnelStore::list(const std::string& company_id, bool active_only,
                                const std::optional<std::string>& search) {
    // exec_prepared1 throws unless there is exactly one row, which an aggregate without GROUP BY
    // guarantees even when nobody matches. A NULL $3 switches the search off.
    return http::Json::parse(tx_.exec_prepared1(name(kList), company_id,
                                                active_only ? "true" : "false",
                                                db::nullable(search))[0]
                                 .as<std::string>());
}

std::optional<http::Json> PersonnelStore::find(const std::string& company_id,
                                               const std::string& id) {
    return maybe_json(tx_.exec_prepared(name(kFind), company_id, id));
}

std::optional<http::Json> PersonnelStore::with_balance(const std::string& company_id,
                                                       const std::string& id) {
    return maybe_json(tx_.exec_prepared(name(kWithBalance), company_id, id));
}

// One VALUES row returns one row, so the result is plain JSON and not an optional; a failed insert
// throws.
http::Json PersonnelStore::insert(const std::string& company_id, const MemberForm& f) {
    return http::Json::parse(tx_.exec_prepared1(name(kInsert), company_id, f.name, f.role,
                                                db::nullable(f.phone), db::nullable(f.notes),
                                                f.weekly_salary_try)[0]
                                 .as<std::string>());
}

std::optional<http::Json> PersonnelStore::replace(const std::string& company_id,
                                                  const std::string& id, const MemberForm& f) {
    // The arguments go by position, $1 to $7. Keep them in step with the SQL: swapped text fields
    // such as phone and notes would be stored without an error.
    return maybe_json(tx_.exec_prepared(name(kReplace), company_id, id, f.name, f.role,
                                        db::nullable(f.phone), db::nullable(f.notes),
                                        f.weekly_salary_try));
}

bool PersonnelStore::set_active(const std::string& company_id, const std::string& id, bool active) {
    // exec_prepared0 insists on no returned rows, which fits an UPDATE without RETURNING. Success
    // is read from the number of rows matched, not from whether a value differed.
    return tx_.exec_prepared0(name(kSetActive), company_id, id, active ? "true" : "false")
               .affected_rows() > 0;
}

bool PersonnelStore::set_salary(const std::string& company_id, const std::string& id,
                                const std::string& salary) {
    return tx_.exec_prepared0(name(kSetSalary), company_id, id, salary).affected_rows() > 0;
}

http::Json PersonnelStore::summary(const std::string& company_id) {
    return http::Json::parse(tx_.exec_prepared1(name(kSummary), company_id)[0].as<std::string>());
}

// nullopt means no such member in this company; an empty array means a member without entries.
std::optional<http::Json> PersonnelStore::entries(const std::string& company_id,
                                                  const std::string& id) {
    return maybe_json(tx_.exec_prepared(name(kEntries), company_id, id));
}

std::optional<http::Json> PersonnelStore::add_entry(const std::string& company_id,
                                                    const std::string& id,
                                                    const std::string& user_id, const EntryForm& f,
                                                    const std::string& now_utc) {
    // The time and user id come last, as $7 and $8. Without a date, the time is turned into the
    // company's local day: 2025-03-01T21:30Z in a UTC+3 zone is stored as 2025-03-02. An unknown
    // member makes the SELECT empty, so nothing is inserted and nullopt comes back.
    return maybe_json(tx_.exec_prepared(name(kAddEntry), company_id, id, f.amount, f.type,
                                        db::nullable(f.notes), db::nullable(f.date), now_utc,
                                        user_id));
}

// nullopt covers three cases alike: no such entry, an entry of another member, or a member of
// another company. The caller needs find to tell them apart.
std::optional<http::Json> PersonnelStore::replace_entry(const std::string& company_id,
                                                        const std::string& id,
                                                        const std::string& entry_id,
                                                        const EntryForm& f) {
    return maybe_json(tx_.exec_prepared(name(kReplaceEntry), company_id, id, entry_id, f.amount,
                                        f.type, db::nullable(f.notes), db::nullable(f.date)));
}

// False leaves the same cases open as replace_entry does.
bool PersonnelStore::remove_entry(const std::string& company_id, const std::string& id,
                                  const std::string& entry_id) {
    return tx_.exec_prepared0(name(kRemoveEntry), company_id, id, entry_id).affected_rows() > 0;
}

}  // namespace brenvika::personnel
