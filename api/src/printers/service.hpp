#pragma once
// The printers of the caller's company in view. A company with printers has exactly one default:
// the first one saved becomes it, choosing another moves it in one transaction, and deleting the
// default hands it to the oldest one left.

#include <expected>
#include <string>
#include <vector>

#include "caller.hpp"
#include "db/database.hpp"
#include "printers/config_reader.hpp"

namespace brenvika::printers {

class PrinterService {
  public:
    explicit PrinterService(db::Database& db) : db_(db) {}

    std::expected<std::vector<http::Json>, http::ApiError> list(const Caller& who);
    // Creates the configuration or replaces the one with its id; the stored form comes back.
    std::expected<http::Json, http::ApiError> save(const Caller& who,
                                                   const PrinterConfigForm& form);
    std::expected<void, http::ApiError> remove(const Caller& who, const std::string& id);
    std::expected<void, http::ApiError> set_default(const Caller& who, const std::string& id);

  private:
    db::Database& db_;
};

}  // namespace brenvika::printers
