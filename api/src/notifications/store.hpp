#pragma once
// Data class of a company's notifications and of the rates the service keeps.

#include <pqxx/pqxx>

#include <optional>
#include <span>
#include <string>

#include "db/database.hpp"
#include "http/reply.hpp"

namespace brenvika::notifications {

struct Page {
    bool unread_only = false;
    int limit = 50;
    int offset = 0;
};

class NotificationStore {
  public:
    static std::span<const db::Statement> statements();
    explicit NotificationStore(pqxx::transaction_base& tx) : tx_(tx) {}

    // {notifications, total, unread_count}, newest first.
    http::Json page(const std::string& company_id, const Page& page);
    long long unread_count(const std::string& company_id);
    // False when the company has no such notification.
    bool mark_read(const std::string& company_id, const std::string& id);
    bool mark_viewed_on_toast(const std::string& company_id, const std::string& id);
    bool mark_processed(const std::string& company_id, const std::string& id,
                        const std::optional<std::string>& ref);
    void mark_all_read(const std::string& company_id);
    bool remove(const std::string& company_id, const std::string& id);
    void clear(const std::string& company_id);

    http::Json exchange_rates();
    std::optional<http::Json> gold_price();

  private:
    bool changed(std::string_view statement, const std::string& company_id, const std::string& id);
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::notifications
