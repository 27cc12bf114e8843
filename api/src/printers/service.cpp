/*
 * Lists and changes a company's printers, with one database transaction for each call. The three
 * writers first take the company's lock, so that their steps on the default flag cannot
 * interleave. They then change the rows through PrinterStore and raise the event that makes
 * clients reload.
 */
#include "printers/service.hpp"

#include "events/events.hpp"
#include "printers/errors.hpp"
#include "printers/store.hpp"

namespace brenvika::printers {

using http::ApiError;
using http::Json;

std::expected<std::vector<Json>, ApiError> PrinterService::list(const Caller& who) {
    return db_.transact<std::vector<Json>>(
        [&](pqxx::work& tx) -> std::expected<std::vector<Json>, ApiError> {
            return PrinterStore(tx).list(who.active_company_id);
        });
}

std::expected<Json, ApiError> PrinterService::save(const Caller& who,
                                                   const PrinterConfigForm& form) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        PrinterStore store(tx);
        const auto& company = who.active_company_id;
        store.lock(company);
        store.upsert(company, form.id, form.config);
        // Saving the current default with the flag off does not demote it: the upsert leaves the
        // flag alone, and nothing clears it here.
        if (form.is_default) {
            store.clear_default(company);
            store.set_default(company, form.id);
        }
        // Covers the first printer of a company, saved without asking to be the default.
        store.ensure_default(company);
        events::invalidate(tx, who, {"PrinterConfig"});
        // Read again after the flag is settled, so the answer carries the final isDefault.
        for (auto& config : store.list(company)) {
            if (config.value("id", "") == form.id)
                return config;
        }
        return std::unexpected(http::errors::internal());
    });
}

std::expected<void, ApiError> PrinterService::remove(const Caller& who, const std::string& id) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        PrinterStore store(tx);
        store.lock(who.active_company_id);
        if (!store.remove(who.active_company_id, id))
            return std::unexpected(errors::printer_not_found());
        // Needed when the deleted printer was the default; otherwise it changes nothing.
        store.ensure_default(who.active_company_id);
        events::invalidate(tx, who, {"PrinterConfig"});
        return {};
    });
}

std::expected<void, ApiError> PrinterService::set_default(const Caller& who,
                                                          const std::string& id) {
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        PrinterStore store(tx);
        store.lock(who.active_company_id);
        // Checked before clearing: with an unknown id the old default would go and no row would
        // take its place.
        if (!store.exists(who.active_company_id, id))
            return std::unexpected(errors::printer_not_found());
        // Clearing comes first, as it would also remove a flag just set.
        store.clear_default(who.active_company_id);
        store.set_default(who.active_company_id, id);
        events::invalidate(tx, who, {"PrinterConfig"});
        return {};
    });
}

}  // namespace brenvika::printers
