#pragma once
// The vault family: the balance sheet, the flows of the vault and the opening balances. The
// opening entry is written through the ledger's own store, whose statements the transactions
// family registers.

#include "rest_family.hpp"
#include "vault/service.hpp"

namespace brenvika::vault {

class VaultFamily : public Family {
  public:
    explicit VaultFamily(const Deps& deps) : service_(deps.db, deps.clock) {}

    std::vector<db::Statement> statements() const override;
    void add_routes(http::Router& router) override;

  private:
    VaultService service_;
};

}  // namespace brenvika::vault
