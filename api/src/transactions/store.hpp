#pragma once
// Data class of the ledger: lookups, transactions with their lines and children, the postings
// derived from them, and the filtered list and totals. Every figure is summed in SQL.

#include <pqxx/pqxx>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "http/reply.hpp"

namespace brenvika::transactions {

// The filter of the list and the totals; lists travel as PostgreSQL array texts ("{a,b}"),
// already checked, and absent parts as nullopt.
struct Filter {
    std::optional<std::string> types, exclude_types, account_ids, exclude_account_ids,
        account_types, exclude_account_types;
    std::optional<std::string> millesimal_min, millesimal_max;
    bool has_labor = false;
    bool without_labor = false;
    std::optional<std::string> from_date, from_instant, to_date, to_instant;
    std::optional<std::string> account_id;
    bool exclude_accrual = false;
};

struct LineForm {
    std::string line_type;  // GOLD, CASH, FOREX
    std::string direction;  // IN, OUT
    std::optional<std::string> weight_grams, millesimal_fineness, pure_gold_grams, quantity,
        labor_type, labor_rate, amount_tl, forex_currency, amount_forex, forex_rate, product_name,
        description;
    std::optional<std::string> labor_has;  // fine grams of labour: a LABOR_ACCRUAL child
};

struct TransactionForm {
    std::string type;
    std::optional<std::string> account_id;
    std::optional<std::string> description;
    std::vector<LineForm> lines;
    bool is_instant_conversion = false;
    std::optional<std::string> instant_conversion_rate, instant_conversion_source_amount,
        instant_conversion_currency;
    std::optional<std::string> parent_tx_line_id;  // a labour accrual's gold line
};

class TransactionStore {
  public:
    static std::span<const db::Statement> statements();

    explicit TransactionStore(pqxx::transaction_base& tx) : tx_(tx) {}

    http::Json lookups(const std::string& company_id);
    std::vector<std::string> type_codes();
    bool update_type_meta(const std::string& company_id, const std::string& type_id,
                          const std::optional<std::string>& color_key,
                          const std::optional<std::string>& icon,
                          const std::optional<bool>& is_active);

    bool account_exists(const std::string& company_id, const std::string& account_id);
    // A transaction and its lines, not yet posted; the lines' ids in their order.
    struct Inserted {
        std::string id;
        std::vector<std::string> line_ids;
    };
    Inserted insert(const std::string& company_id, const std::string& user_id,
                    const std::string& now_utc, const TransactionForm& form);
    // Labour accruals of `parent_id`, each naming one of its gold lines by id; posted with it.
    void insert_accruals(const std::string& company_id, const std::string& user_id,
                         const std::string& now_utc, const std::string& parent_id,
                         const std::optional<std::string>& account_id,
                         const std::vector<TransactionForm>& accruals);
    // The postings of the transaction and of its accruals.
    void post(const std::string& id);
    // insert, the accruals of the lines' `labor_has`, and post.
    std::string create(const std::string& company_id, const std::string& user_id,
                       const std::string& now_utc, const TransactionForm& form);
    void link(const std::string& id, const std::string& linked_id);

    std::optional<http::Json> find(const std::string& company_id, const std::string& id);
    http::Json page(const std::string& company_id, const Filter& filter, long long limit,
                    long long offset);
    long long count(const std::string& company_id, const Filter& filter);
    http::Json totals(const std::string& company_id, const Filter& filter);
    std::optional<http::Json> balance_at_top(const std::string& account_id,
                                             const std::string& tx_id);

    // The live transaction, its labour children and its linked expense, locked; empty when the
    // transaction is not the company's or is gone.
    std::vector<std::string> deletion_set(const std::string& company_id, const std::string& id);
    bool is_deleted(const std::string& company_id, const std::string& id);
    void reverse(const std::vector<std::string>& ids, const std::string& now_utc);

  private:
    // What the count and the totals read: the lines when the filter names accounts, else the
    // facts of the range's edges [from, lo) and [hi, to) and the month sums of [lo, hi).
    struct Parts {
        std::string names_accounts, from, lo, hi, to;
    };
    Parts parts(const std::string& company_id, const Filter& f);

    pqxx::transaction_base& tx_;
};

// "{a,b}" from checked items (codes or uuids); nullopt for none.
std::optional<std::string> pg_array(const std::vector<std::string>& items);

}  // namespace brenvika::transactions
