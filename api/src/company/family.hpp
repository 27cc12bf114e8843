#pragma once
// The company family: the company record, its branches and its balance PIN.

#include "auth/password.hpp"
#include "company/service.hpp"
#include "rest_family.hpp"

namespace brenvika::company {

class CompanyFamily : public Family {
  public:
    explicit CompanyFamily(const Deps& deps);

    std::vector<db::Statement> statements() const override;
    void add_routes(http::Router& router) override;

  private:
    // Its own queue: PIN checks never wait behind a burst of sign-ins.
    auth::PasswordHasher hasher_;
    CompanyService service_;
};

}  // namespace brenvika::company
