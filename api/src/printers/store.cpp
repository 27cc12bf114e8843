/*
 * Holds the SQL for a company's printer configurations and runs it by statement name on the
 * caller's transaction. The configuration is stored as JSON, while the default flag is a separate
 * column that is laid over the JSON on reading. Keeping a single default takes several calls, so a
 * writer should call lock before the others and stay in the same transaction.
 */
#include "printers/store.hpp"

namespace brenvika::printers {

namespace {

// The right side of || wins, so the column decides isDefault even if the JSON held such a key. The
// id breaks ties between equal times.
constexpr db::Statement kList{"printer.list", R"sql(
    SELECT config || jsonb_build_object('isDefault', is_default) AS config
    FROM printer_configs WHERE company_id = $1::uuid
    ORDER BY created_at, id
)sql"};

// An advisory lock stops only those who also ask for it; plain reads go on. Two companies whose
// hashes collide merely wait for each other.
constexpr db::Statement kLock{"printer.lock", R"sql(
    SELECT pg_advisory_xact_lock(hashtext('brenvika.printer_configs.' || $1))
)sql"};

// On a replace, is_default and created_at keep their values, so saving again changes neither the
// default nor the printer's age.
constexpr db::Statement kUpsert{"printer.upsert", R"sql(
    INSERT INTO printer_configs (company_id, id, config) VALUES ($1::uuid, $2::uuid, $3::jsonb)
    ON CONFLICT (company_id, id) DO UPDATE SET config = EXCLUDED.config, updated_at = now()
)sql"};

constexpr db::Statement kRemove{"printer.remove", R"sql(
    DELETE FROM printer_configs WHERE company_id = $1::uuid AND id::text = $2
)sql"};

// Compared as text: the id comes from the path and need not be a uuid.
constexpr db::Statement kExists{"printer.exists", R"sql(
    SELECT EXISTS (
        SELECT 1 FROM printer_configs WHERE company_id = $1::uuid AND id::text = $2
    ) AS found
)sql"};

// The is_default condition keeps updated_at unchanged on the other printers.
constexpr db::Statement kClearDefault{"printer.clear_default", R"sql(
    UPDATE printer_configs SET is_default = false, updated_at = now()
    WHERE company_id = $1::uuid AND is_default
)sql"};

// An unknown id matches no row and raises no error.
constexpr db::Statement kSetDefault{"printer.set_default", R"sql(
    UPDATE printer_configs SET is_default = true, updated_at = now()
    WHERE company_id = $1::uuid AND id::text = $2
)sql"};

// Does nothing while a default exists. With three printers and the oldest, the default, deleted,
// the second oldest takes over. With none left the subquery is null and no row matches.
constexpr db::Statement kEnsureDefault{"printer.ensure_default", R"sql(
    UPDATE printer_configs SET is_default = true, updated_at = now()
    WHERE company_id = $1::uuid AND id = (
        SELECT id FROM printer_configs WHERE company_id = $1::uuid ORDER BY created_at, id LIMIT 1)
      AND NOT EXISTS (SELECT 1 FROM printer_configs WHERE company_id = $1::uuid AND is_default)
)sql"};

// A new statement must be added here as well, since statements() hands out this array.
constexpr db::Statement kStatements[] = {kList,   kLock,         kUpsert,     kRemove,
                                         kExists, kClearDefault, kSetDefault, kEnsureDefault};

std::string name(const db::Statement& s) {
    return std::string(s.name);
}

}  // namespace

std::span<const db::Statement> PrinterStore::statements() {
    // The span points at a static array, so it stays valid after the call.
    return kStatements;
}

std::vector<http::Json> PrinterStore::list(const std::string& company_id) {
    std::vector<http::Json> out;
    for (const auto& row : tx_.exec_prepared(name(kList), company_id))
        out.push_back(http::Json::parse(row["config"].as<std::string>()));
    return out;
}

void PrinterStore::lock(const std::string& company_id) {
    tx_.exec_prepared(name(kLock), company_id);
}

void PrinterStore::upsert(const std::string& company_id, const std::string& id,
                          const http::Json& config) {
    tx_.exec_prepared(name(kUpsert), company_id, id, config.dump());
}

bool PrinterStore::remove(const std::string& company_id, const std::string& id) {
    // False when no row matched, which the service turns into a 404.
    return tx_.exec_prepared(name(kRemove), company_id, id).affected_rows() > 0;
}

bool PrinterStore::exists(const std::string& company_id, const std::string& id) {
    // EXISTS yields exactly one row, which exec_prepared1 requires.
    return tx_.exec_prepared1(name(kExists), company_id, id)[0].as<bool>();
}

void PrinterStore::clear_default(const std::string& company_id) {
    tx_.exec_prepared(name(kClearDefault), company_id);
}

void PrinterStore::set_default(const std::string& company_id, const std::string& id) {
    tx_.exec_prepared(name(kSetDefault), company_id, id);
}

void PrinterStore::ensure_default(const std::string& company_id) {
    tx_.exec_prepared(name(kEnsureDefault), company_id);
}

}  // namespace brenvika::printers
