#pragma once
// The workshops family: the workshops, their weekly movements and balances, and the company's
// users as the workshop screens name their craftsmen.

#include "rest_family.hpp"
#include "workshops/service.hpp"

namespace brenvika::workshops {

class WorkshopFamily : public Family {
  public:
    explicit WorkshopFamily(const Deps& deps) : service_(deps.db, deps.clock) {}

    std::vector<db::Statement> statements() const override;
    void add_routes(http::Router& router) override;

  private:
    WorkshopService service_;
};

}  // namespace brenvika::workshops
