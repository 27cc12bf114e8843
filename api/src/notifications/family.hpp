#pragma once
// The notification family: a company's notifications, their read state, the event stream, and
// the rates the service keeps, and the company's choices per notification type.

#include "notifications/preferences.hpp"
#include "notifications/service.hpp"
#include "rest_family.hpp"

namespace brenvika::notifications {

class NotificationFamily : public Family {
  public:
    explicit NotificationFamily(const Deps& deps)
        : service_(deps.db, deps.events), preferences_(deps.db) {}

    std::vector<db::Statement> statements() const override;
    void add_routes(http::Router& router) override;

  private:
    NotificationService service_;
    PreferenceService preferences_;
};

}  // namespace brenvika::notifications
