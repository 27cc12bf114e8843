// The reports family's routes: read the query or body, call the service, shape the answer.

#include "http/body.hpp"
#include "reports/errors.hpp"
#include "reports/family.hpp"
#include "reports/store.hpp"
#include "transactions/query.hpp"

namespace brenvika::reports {

namespace {

using http::Access;
using http::BodyReader;
using http::Context;
using http::Result;

// A sheet is a report a person reads: bounded so that one request cannot fill the provider.
constexpr std::size_t kMaxColumns = 64;
// With 64 columns this allows at most 1,280,000 cells below the headers.
constexpr std::size_t kMaxRows = 20000;

// Reads both bounds and stops at the first bad one, from_date before to_date. A missing or empty
// parameter is no error: the bound keeps both its members unset, which the SQL reads as open on
// that side.
std::expected<Range, http::ApiError> read_range(const Context& c) {
    Range range;
    const auto bound = [&](const char* field, Bound& out) -> std::optional<http::ApiError> {
        const auto text = c.request.query_value(field);
        if (!text || text->empty())
            return std::nullopt;
        auto parsed = parse_bound(*text);
        if (!parsed)
            return errors::invalid_date(field);
        out = std::move(*parsed);
        return std::nullopt;
    };
    if (auto bad = bound("from_date", range.from))
        return std::unexpected(std::move(*bad));
    if (auto bad = bound("to_date", range.to))
        return std::unexpected(std::move(*bad));
    return range;
}

// get throws on a value that is not a string, so a list must have passed bad_sheet before it comes
// here.
std::vector<std::string> texts(const http::Json& list) {
    std::vector<std::string> out;
    for (const auto& v : list)
        out.push_back(v.get<std::string>());
    return out;
}

// Headers and rows must be lists of texts (rows: lists of lists), within the bounds above.
std::optional<http::ApiError> bad_sheet(const http::Json& body) {
    // Faults are gathered rather than returned at once, so a body with bad headers and bad rows is
    // told of both.
    std::vector<http::ErrorDetail> faults;
    const auto text_list = [](const http::Json& v, std::size_t max) {
        if (!v.is_array() || v.size() > max)
            return false;
        for (const auto& x : v) {
            if (!x.is_string() || x.get<std::string>().find('\0') != std::string::npos)
                return false;
        }
        return true;
    };
    const auto headers = body.find("headers");
    if (headers == body.end() || !text_list(*headers, kMaxColumns))
        faults.push_back({"headers metin listesi olmalıdır.", "headers", "WRONG_TYPE"});
    const auto rows = body.find("rows");
    // Empty lists pass, and a row may be shorter or longer than the headers. After the first bad
    // row the && below skips the check of the remaining ones.
    bool rows_ok = rows != body.end() && rows->is_array() && rows->size() <= kMaxRows;
    if (rows_ok) {
        for (const auto& row : *rows)
            rows_ok = rows_ok && text_list(row, kMaxColumns);
    }
    if (!rows_ok)
        faults.push_back({"rows metin listelerinden oluşmalıdır.", "rows", "WRONG_TYPE"});
    if (faults.empty())
        return std::nullopt;
    return http::errors::validation(std::move(faults));
}

}  // namespace

std::vector<db::Statement> ReportFamily::statements() const {
    const auto s = ReportStore::statements();
    return {s.begin(), s.end()};
}

// The handlers keep `this`, so the family must outlive their use by the router.
void ReportFamily::add_routes(http::Router& router) {
    const auto readers = Access::roles({Role::owner, Role::viewer});

    router.implement("getAccountStatement", readers, [this](const Context& c) -> Result {
        const auto account = c.request.query_value("account_id");
        // The id is checked before any SQL runs, because the statements cast it to uuid and
        // PostgreSQL answers malformed text with an error, not with an empty result.
        if (!account || !transactions::is_uuid(*account))
            return std::unexpected(errors::invalid_account_id());
        auto range = read_range(c);
        if (!range)
            return std::unexpected(std::move(range.error()));
        return http::answer(service_.account_statement(c.who(), *account, *range));
    });
    router.implement("getIncomeExpense", readers, [this](const Context& c) -> Result {
        auto range = read_range(c);
        if (!range)
            return std::unexpected(std::move(range.error()));
        return http::answer(service_.income_expense(c.who(), *range));
    });
    router.implement("getActivitySummary", readers, [this](const Context& c) -> Result {
        auto range = read_range(c);
        if (!range)
            return std::unexpected(std::move(range.error()));
        return http::answer(service_.activity_summary(c.who(), *range));
    });
    router.implement("exportReportToDriveExcel", readers, [this](const Context& c) -> Result {
        auto body = http::parse_object(c.request.body);
        if (!body)
            return std::unexpected(std::move(body.error()));
        // The body is read twice: `body` keeps the raw JSON for the two lists, while this reader
        // handles the text fields and their errors. A fault in the names is therefore answered
        // before the sheet is looked at.
        auto names = http::read_body(c.request.body, [](BodyReader& b) {
            providers::Sheet s;
            s.company_name = b.optional_text("company_name");
            s.report_name = b.text("report_name");
            return s;
        });
        if (!names)
            return std::unexpected(std::move(names.error()));
        if (auto bad = bad_sheet(*body))
            return std::unexpected(std::move(*bad));
        // Operator [] on a mutable JSON object adds a missing key as null; bad_sheet has already
        // shown that both keys exist and hold lists of texts.
        names->headers = texts((*body)["headers"]);
        for (const auto& row : (*body)["rows"])
            names->rows.push_back(texts(row));
        return http::answer(service_.export_sheet(*names));
    });
}

}  // namespace brenvika::reports
