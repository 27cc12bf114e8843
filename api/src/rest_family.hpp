#pragma once
// A REST family is a folder, api/src/<family>/: family.hpp (the Family below), routes.cpp (thin
// routes: read the body with http/body.hpp, declare the access, call the service, shape the
// answer), a service that takes typed values and the Caller and knows no HTTP type, a store of
// named prepared statements, and errors.hpp with the family's own codes. App::create adds each
// family with one line.

#include <vector>

#include "clock.hpp"
#include "config.hpp"
#include "db/database.hpp"
#include "events/events.hpp"
#include "http/router.hpp"
#include "providers/drive.hpp"
#include "providers/google.hpp"
#include "providers/mail.hpp"

namespace brenvika {

// What the service hands every family.
struct Deps {
    const Config& config;
    db::Database& db;
    providers::Mailer& mailer;
    providers::GoogleIdentity& google;
    providers::DriveSheets& drive;
    const Clock& clock;   // "now", which the test build lets tests set
    events::Hub& events;  // the company's open streams, in every process on the database
};

class Family {
  public:
    virtual ~Family() = default;
    // The named statements of the family's store, prepared on every connection.
    virtual std::vector<db::Statement> statements() const = 0;
    // Gives the family's catalogue operations their access rules and handlers.
    virtual void add_routes(http::Router& router) = 0;
};

}  // namespace brenvika
