#pragma once
// The transactions family: lookups and the ledger's transactions.

#include "rest_family.hpp"
#include "transactions/service.hpp"

namespace brenvika::transactions {

class TransactionFamily : public Family {
  public:
    explicit TransactionFamily(const Deps& deps) : service_(deps.db, deps.clock) {}

    std::vector<db::Statement> statements() const override;
    void add_routes(http::Router& router) override;

  private:
    TransactionService service_;
};

}  // namespace brenvika::transactions
