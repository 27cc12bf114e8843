#pragma once
// Data class of a company's printer configurations.

#include <pqxx/pqxx>

#include <span>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "http/reply.hpp"

namespace brenvika::printers {

class PrinterStore {
  public:
    static std::span<const db::Statement> statements();

    explicit PrinterStore(pqxx::transaction_base& tx) : tx_(tx) {}

    // Oldest first, each with its "isDefault" as stored.
    std::vector<http::Json> list(const std::string& company_id);
    // Holds the company's rows until the transaction ends, so that default changes serialise.
    void lock(const std::string& company_id);
    void upsert(const std::string& company_id, const std::string& id, const http::Json& config);
    bool remove(const std::string& company_id, const std::string& id);
    bool exists(const std::string& company_id, const std::string& id);
    void clear_default(const std::string& company_id);
    void set_default(const std::string& company_id, const std::string& id);
    // When no printer is the default, the oldest one becomes it.
    void ensure_default(const std::string& company_id);

  private:
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::printers
