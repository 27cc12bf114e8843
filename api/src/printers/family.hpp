#pragma once
// The printer family: the receipt printers a company keeps in the service.

#include "printers/service.hpp"
#include "rest_family.hpp"

namespace brenvika::printers {

class PrinterFamily : public Family {
  public:
    explicit PrinterFamily(const Deps& deps) : service_(deps.db) {}

    std::vector<db::Statement> statements() const override;
    void add_routes(http::Router& router) override;

  private:
    PrinterService service_;
};

}  // namespace brenvika::printers
