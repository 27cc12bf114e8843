#pragma once
// Data class of the staff: members and their advance entries, answered as the JSON the
// interface reads. Every statement is bound to the company, so an id of another company is
// simply not found.

#include <pqxx/pqxx>

#include <optional>
#include <span>
#include <string>

#include "db/database.hpp"
#include "http/reply.hpp"

namespace brenvika::personnel {

struct MemberForm {
    std::string name;
    std::string role;
    std::optional<std::string> phone, notes;
    std::string weekly_salary_try = "0";
};

struct EntryForm {
    std::string amount;
    std::string type;
    std::optional<std::string> notes;
    std::optional<std::string> date;  // year-month-day; today in the company zone when absent
};

class PersonnelStore {
  public:
    static std::span<const db::Statement> statements();

    explicit PersonnelStore(pqxx::transaction_base& tx) : tx_(tx) {}

    http::Json list(const std::string& company_id, bool active_only,
                    const std::optional<std::string>& search);
    std::optional<http::Json> find(const std::string& company_id, const std::string& id);
    // The member with its balance: {personnel, balance}.
    std::optional<http::Json> with_balance(const std::string& company_id, const std::string& id);
    http::Json insert(const std::string& company_id, const MemberForm& f);
    std::optional<http::Json> replace(const std::string& company_id, const std::string& id,
                                      const MemberForm& f);
    bool set_active(const std::string& company_id, const std::string& id, bool active);
    bool set_salary(const std::string& company_id, const std::string& id,
                    const std::string& salary);
    http::Json summary(const std::string& company_id);

    // Newest first; none when the member is not the company's.
    std::optional<http::Json> entries(const std::string& company_id, const std::string& id);
    std::optional<http::Json> add_entry(const std::string& company_id, const std::string& id,
                                        const std::string& user_id, const EntryForm& f,
                                        const std::string& now_utc);
    std::optional<http::Json> replace_entry(const std::string& company_id, const std::string& id,
                                            const std::string& entry_id, const EntryForm& f);
    bool remove_entry(const std::string& company_id, const std::string& id,
                      const std::string& entry_id);

  private:
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::personnel
