#pragma once
// Data class of workshops: the record, its movements and the weeks summed from them.

#include <pqxx/pqxx>

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "http/reply.hpp"

namespace brenvika::workshops {

struct WorkshopForm {
    std::string name, type;
    std::string fire_threshold_pct = "3";
    bool create_account = false;
    // Absent: an update keeps what is stored.
    std::optional<std::vector<std::string>> linked_account_ids, craftsmen_ids;
};

struct MovementForm {
    std::string movement_type;
    std::string weight_grams, millesimal_fineness;
    std::optional<std::string> product_name, description, notes;
    std::optional<std::int64_t> quantity;
};

// What a write decides on about the workshop, read under a row lock.
struct WorkshopState {
    std::string name;
    bool is_active = true;
    std::vector<std::string> craftsmen_ids;
    double fire_threshold_pct = 0;
};

struct MovementState {
    std::string id, workshop_id, type;
    int week_year = 0, week_number = 0;
};

// The calendar of the company zone at a moment, and whether a named week exists.
struct WeekFacts {
    int year = 0, week = 0;            // the current ISO week
    int next_year = 0, next_week = 0;  // the one after it
    bool saturday = false;
    bool exists = false;  // the week asked about (53 exists only in long years)
};

class WorkshopStore {
  public:
    static std::span<const db::Statement> statements();

    explicit WorkshopStore(pqxx::transaction_base& tx) : tx_(tx) {}

    std::optional<http::Json> find(const std::string& company_id, const std::string& id);
    // Active ones unless `include_inactive`; a craftsman's own only when `craftsman` is given.
    http::Json list(const std::string& company_id, bool include_inactive,
                    const std::optional<std::string>& craftsman);
    std::optional<WorkshopState> lock(const std::string& company_id, const std::string& id);

    std::string insert_account(const std::string& company_id, const std::string& name);
    bool accounts_exist(const std::string& company_id, const std::vector<std::string>& ids);
    bool craftsmen_exist(const std::string& company_id, const std::vector<std::string>& ids);
    http::Json insert(const std::string& company_id, const WorkshopForm& f);
    std::optional<http::Json> update(const std::string& company_id, const std::string& id,
                                     const WorkshopForm& f);
    bool set_active(const std::string& company_id, const std::string& id, bool active);
    void remove(const std::string& id);

    WeekFacts week_facts(const std::string& company_id, const std::string& now_utc, int year,
                         int week);
    std::vector<MovementState> lock_movements(const std::string& company_id,
                                              const std::vector<std::string>& ids);
    void remove_movements(const std::vector<std::string>& ids);
    std::string insert_movement(const std::string& company_id, const std::string& workshop_id,
                                int year, int week, const MovementForm& m,
                                const std::string& user_id, const std::string& role,
                                const std::string& now_utc);
    http::Json movements_by_id(const std::vector<std::string>& ids);
    // {movements, total}; every week when `year`/`week` are absent.
    http::Json movements(const std::string& workshop_id, std::optional<int> year,
                         std::optional<int> week, long long limit, long long offset);
    // Every week from the first with a movement to the later of the last one and the current
    // week, newest first.
    http::Json weekly_balances(const std::string& company_id, const std::string& workshop_id,
                               const std::string& now_utc);
    // The fine scrap rate of one week, in percent.
    double fire_pct(const std::string& company_id, const std::string& workshop_id,
                    const std::string& now_utc, int year, int week);

    void notify(const std::string& company_id, const std::string& type, const std::string& title,
                const std::string& body, const std::string& severity, const http::Json& payload);

    http::Json users(const std::string& company_id, const std::optional<std::string>& only);

  private:
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::workshops
