#pragma once
// The notification family: a company's notifications, their read state, the event stream, and
// the rates the service keeps.

#include "notifications/service.hpp"
#include "rest_family.hpp"

namespace brenvika::notifications {

class NotificationFamily : public Family {
  public:
    explicit NotificationFamily(const Deps& deps) : service_(deps.db, deps.events) {}

    std::vector<db::Statement> statements() const override;
    void add_routes(http::Router& router) override;

  private:
    NotificationService service_;
};

}  // namespace brenvika::notifications
