#pragma once
// Data class of the product dictionary and of the accounts' labour rates.

#include <pqxx/pqxx>

#include <optional>
#include <span>
#include <string>

#include "db/database.hpp"
#include "http/reply.hpp"

namespace brenvika::products {

// A labour rate as stored: the product in title case, the fineness as a decimal text.
struct RateForm {
    std::string product_name;
    std::string millesimal;
    std::string labor_type;  // "mm" or "cm"
    long long labor_rate = 0;
};

class ProductStore {
  public:
    static std::span<const db::Statement> statements();

    explicit ProductStore(pqxx::transaction_base& tx) : tx_(tx) {}

    // Names whose key contains `key` (all for none): the exact key first, then those that begin
    // with it, then by key.
    http::Json search(const std::string& company_id, const std::optional<std::string>& key,
                      long long limit, long long offset);
    long long count(const std::string& company_id, const std::optional<std::string>& key);
    // The new kind, or nullopt when one with the key exists.
    std::optional<http::Json> insert(const std::string& company_id, const std::string& name,
                                     const std::string& key);
    http::Json find_by_key(const std::string& company_id, const std::string& key);

    bool account_exists(const std::string& company_id, const std::string& account_id);
    http::Json rates(const std::string& account_id);
    std::optional<http::Json> insert_rate(const std::string& company_id,
                                          const std::string& account_id, const RateForm& form);
    // Another rate of the account with the product and fineness, while `except_id` is one of
    // the account's.
    bool rate_taken(const std::string& account_id, const RateForm& form,
                    const std::string& except_id);
    std::optional<http::Json> update_rate(const std::string& account_id, const std::string& id,
                                          const RateForm& form);
    bool delete_rate(const std::string& account_id, const std::string& id);

  private:
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::products
