/*
 * Runs each database report in one transaction through a ReportStore built for it, and turns
 * failures into the family's API errors. The company comes from the caller's active_company_id,
 * not from the request's parameters. The sheet export uses only the Drive provider and opens no
 * transaction.
 */
#include "reports/service.hpp"

#include <fmt/chrono.h>
#include <fmt/format.h>

#include "reports/errors.hpp"
#include "reports/store.hpp"

namespace brenvika::reports {

using http::ApiError;
using http::Json;

std::string ReportService::now_utc() const {
    // Microseconds are also the finest step of PostgreSQL's timestamptz.
    const auto now = std::chrono::time_point_cast<std::chrono::microseconds>(clock_.now());
    return fmt::format("{:%Y-%m-%dT%H:%M:%S}Z", now);
}

std::expected<Json, ApiError> ReportService::account_statement(const Caller& who,
                                                               const std::string& account_id,
                                                               const Range& range) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        ReportStore store(tx);
        // Without this check an unknown id would give a report of zeros and no entries. It shares
        // the transaction with the report itself.
        if (!store.has_account(who.active_company_id, account_id))
            return std::unexpected(errors::account_not_found());
        return store.account_statement(who.active_company_id, account_id, range);
    });
}

std::expected<Json, ApiError> ReportService::income_expense(const Caller& who, const Range& range) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return ReportStore(tx).income_expense(who.active_company_id, range);
    });
}

std::expected<Json, ApiError> ReportService::activity_summary(const Caller& who,
                                                              const Range& range) {
    const auto now = now_utc();
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return ReportStore(tx).activity_summary(who.active_company_id, range, now);
    });
}

std::expected<Json, ApiError> ReportService::export_sheet(const providers::Sheet& sheet) {
    auto made = drive_.export_sheet(sheet);
    if (!made) {
        return std::unexpected(made.error() == providers::DriveFailure::not_configured
                                   ? errors::drive_not_connected()
                                   : errors::drive_export_failed());
    }
    Json out = Json::object();
    // Two layers: the outer one tells failure from success, the inner one whether a file name came
    // back. An export without a name still succeeds and answers {}.
    if (*made)
        out["file_name"] = **made;
    return out;
}

}  // namespace brenvika::reports
