#pragma once
// A small pool of PostgreSQL connections and the one place where driver exceptions become
// ApiErrors. Connections are opened on demand; each prepares every registered statement.

#include <pqxx/pqxx>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "http/reply.hpp"

namespace brenvika::db {

struct Statement {
    std::string_view name;
    std::string_view sql;
};

class Database {
  public:
    Database(std::string dsn, std::size_t max_connections,
             std::chrono::milliseconds acquire_timeout);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Statements every connection prepares (call before the first transaction).
    void register_statements(std::span<const Statement> statements);

    // Runs `work` in a transaction and commits when it returns a value; a returned error rolls
    // back. Driver failures are logged with their text and answered with a stable error.
    template <typename T>
    std::expected<T, http::ApiError> transact(
        const std::function<std::expected<T, http::ApiError>(pqxx::work&)>& work);

    // Tries to connect until `deadline`; the last driver message on failure.
    std::expected<void, std::string> wait_until_reachable(
        std::chrono::steady_clock::time_point deadline);

  private:
    class Lease;
    std::expected<Lease, http::ApiError> acquire();
    void give_back(std::unique_ptr<pqxx::connection> conn, bool healthy);
    std::unique_ptr<pqxx::connection> open();  // throws the driver's exceptions
    static http::ApiError translate(const std::exception& e, bool& connection_lost);

    std::string dsn_;
    std::size_t max_connections_;
    std::chrono::milliseconds acquire_timeout_;
    std::vector<Statement> statements_;

    std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<pqxx::connection>> idle_;
    std::size_t open_count_ = 0;  // idle + leased + being opened
};

class Database::Lease {
  public:
    Lease(Database& db, std::unique_ptr<pqxx::connection> conn)
        : db_(&db), conn_(std::move(conn)) {}
    Lease(Lease&& other) noexcept
        : db_(other.db_), conn_(std::move(other.conn_)), healthy_(other.healthy_) {}
    Lease& operator=(Lease&&) = delete;
    ~Lease() {
        if (conn_)
            db_->give_back(std::move(conn_), healthy_);
    }
    pqxx::connection& operator*() { return *conn_; }
    void mark_broken() { healthy_ = false; }

  private:
    Database* db_;
    std::unique_ptr<pqxx::connection> conn_;
    bool healthy_ = true;
};

template <typename T>
std::expected<T, http::ApiError> Database::transact(
    const std::function<std::expected<T, http::ApiError>(pqxx::work&)>& work) {
    auto lease = acquire();
    if (!lease)
        return std::unexpected(lease.error());
    try {
        pqxx::work tx(**lease);
        auto result = work(tx);
        if (result)
            tx.commit();
        return result;
    } catch (const std::exception& e) {
        bool lost = false;
        auto error = translate(e, lost);
        if (lost)
            lease->mark_broken();
        return std::unexpected(std::move(error));
    }
}

// A nullable text parameter: pqxx 6 sends a null char pointer as SQL NULL.
inline const char* nullable(const std::optional<std::string>& value) {
    return value ? value->c_str() : nullptr;
}

}  // namespace brenvika::db
