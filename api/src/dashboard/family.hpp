#pragma once
// The dashboard family: the headline figures of the first screen and the fine-gold net of each
// day, the day being the company zone's, as the screen groups its feed.

#include "dashboard/service.hpp"
#include "rest_family.hpp"

namespace brenvika::dashboard {

class DashboardFamily : public Family {
  public:
    explicit DashboardFamily(const Deps& deps) : service_(deps.db, deps.clock) {}

    std::vector<db::Statement> statements() const override;
    void add_routes(http::Router& router) override;

  private:
    DashboardService service_;
};

}  // namespace brenvika::dashboard
