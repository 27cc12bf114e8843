#pragma once
// The preferences family: one JSON object of interface preferences per user; a write merges the
// keys it names into it.

#include "rest_family.hpp"

namespace brenvika::preferences {

class PreferencesFamily : public Family {
  public:
    explicit PreferencesFamily(const Deps& deps) : db_(deps.db) {}

    std::vector<db::Statement> statements() const override;
    void add_routes(http::Router& router) override;

  private:
    db::Database& db_;
};

}  // namespace brenvika::preferences
