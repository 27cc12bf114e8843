#pragma once
// The reports family: an account's statement, the income and expense accounts of a period, the
// activity summary, and report sheets sent to Google Drive through the replaceable provider.

#include "reports/service.hpp"
#include "rest_family.hpp"

namespace brenvika::reports {

class ReportFamily : public Family {
  public:
    explicit ReportFamily(const Deps& deps) : service_(deps.db, deps.clock, deps.drive) {}

    std::vector<db::Statement> statements() const override;
    void add_routes(http::Router& router) override;

  private:
    ReportService service_;
};

}  // namespace brenvika::reports
