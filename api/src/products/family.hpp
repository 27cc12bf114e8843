#pragma once
// The products family: the company's product dictionary and the accounts' labour rates.

#include "products/service.hpp"
#include "rest_family.hpp"

namespace brenvika::products {

class ProductFamily : public Family {
  public:
    explicit ProductFamily(const Deps& deps) : service_(deps.db) {}

    std::vector<db::Statement> statements() const override;
    void add_routes(http::Router& router) override;

  private:
    ProductService service_;
};

}  // namespace brenvika::products
