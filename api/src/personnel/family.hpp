#pragma once
// The staff family: the business's employees, their advances and deductions, weekly wages and
// the summary of the active staff.

#include "personnel/service.hpp"
#include "rest_family.hpp"

namespace brenvika::personnel {

class PersonnelFamily : public Family {
  public:
    explicit PersonnelFamily(const Deps& deps) : service_(deps.db, deps.clock) {}

    std::vector<db::Statement> statements() const override;
    void add_routes(http::Router& router) override;

  private:
    PersonnelService service_;
};

}  // namespace brenvika::personnel
