#pragma once
// The accounts family: the account record, its archive and delete, the notification switch, the
// general note and the dated notes.

#include "accounts/service.hpp"
#include "rest_family.hpp"

namespace brenvika::accounts {

class AccountFamily : public Family {
  public:
    explicit AccountFamily(const Deps& deps) : service_(deps.db, deps.clock) {}

    std::vector<db::Statement> statements() const override;
    void add_routes(http::Router& router) override;

  private:
    AccountService service_;
};

}  // namespace brenvika::accounts
