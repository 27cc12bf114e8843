#pragma once
// The company's product dictionary (names unique by their Turkish search key) and the labour
// rates each account remembers per product and fineness. Knows no HTTP type.

#include <expected>
#include <optional>
#include <string>
#include <utility>

#include "caller.hpp"
#include "db/database.hpp"
#include "http/reply.hpp"
#include "products/store.hpp"

namespace brenvika::products {

struct KindQuery {
    std::optional<std::string> q;
    long long limit = 50;
    long long offset = 0;
};

// A rate as asked for: the product as typed, the fineness as a decimal text.
struct RateRequest {
    std::string product_name;
    std::string millesimal;
    std::string labor_type;
    long long labor_rate = 0;
};

class ProductService {
  public:
    explicit ProductService(db::Database& db) : db_(db) {}

    // The whole answer: data and meta.
    std::expected<http::Json, http::ApiError> search(const Caller& who, const KindQuery& query);
    // The kind, and whether it was made now (else it existed under the same key).
    std::expected<std::pair<http::Json, bool>, http::ApiError> create(const Caller& who,
                                                                      const std::string& name);

    std::expected<http::Json, http::ApiError> rates(const Caller& who,
                                                    const std::string& account_id);
    std::expected<http::Json, http::ApiError> create_rate(const Caller& who,
                                                          const std::string& account_id,
                                                          const RateRequest& form);
    std::expected<http::Json, http::ApiError> update_rate(const Caller& who,
                                                          const std::string& account_id,
                                                          const std::string& id,
                                                          const RateRequest& form);
    std::expected<void, http::ApiError> delete_rate(const Caller& who,
                                                    const std::string& account_id,
                                                    const std::string& id);

  private:
    db::Database& db_;
};

}  // namespace brenvika::products
