/*
 * Lends out PostgreSQL connections from a bounded pool and turns driver exceptions into API
 * errors. A transaction gets its connection from acquire(), which reuses an idle one or opens
 * another while open_count_ is below the limit, and the lease's destructor returns it through
 * give_back(). mutex_ guards idle_ and open_count_, and returned_ wakes a waiter when a connection
 * or a slot comes free. statements_ is read without that lock, so registration must be over before
 * connections are opened.
 */
#include "db/database.hpp"

#include <thread>

#include "log.hpp"

namespace brenvika::db {

Database::Database(std::string dsn, std::size_t max_connections,
                   std::chrono::milliseconds acquire_timeout)
    : dsn_(std::move(dsn)), max_connections_(max_connections), acquire_timeout_(acquire_timeout) {}

Database::~Database() = default;

// Appends, so several calls add up. The copies hold string_views: the text behind them must
// outlive the pool.
void Database::register_statements(std::span<const Statement> statements) {
    statements_.insert(statements_.end(), statements.begin(), statements.end());
}

std::unique_ptr<pqxx::connection> Database::open() {
    auto conn = std::make_unique<pqxx::connection>(dsn_);
    for (const auto& s : statements_)
        conn->prepare(std::string(s.name), std::string(s.sql));
    return conn;
}

std::expected<Database::Lease, http::ApiError> Database::acquire() {
    std::unique_lock lock(mutex_);
    const bool ready = returned_.wait_for(
        lock, acquire_timeout_, [&] { return !idle_.empty() || open_count_ < max_connections_; });
    if (!ready) {
        log::warn("db", "no database connection free within {} ms", acquire_timeout_.count());
        return std::unexpected(http::errors::server_busy());
    }
    if (!idle_.empty()) {
        auto conn = std::move(idle_.back());
        idle_.pop_back();
        return Lease(*this, std::move(conn));
    }
    // The slot is taken before the lock is dropped, because connecting is slow and others may
    // acquire meanwhile. With a limit of 10 and 9 open, this caller makes it 10 and the next one
    // waits.
    ++open_count_;
    lock.unlock();
    try {
        return Lease(*this, open());
    } catch (const std::exception& e) {
        log::error("db", "cannot connect to the database: {}", e.what());
        lock.lock();
        // Gives the reserved slot back and wakes one waiter, which would otherwise sleep on
        // although it may now open a connection itself.
        --open_count_;
        returned_.notify_one();
        return std::unexpected(http::errors::database_unavailable());
    }
}

void Database::give_back(std::unique_ptr<pqxx::connection> conn, bool healthy) {
    {
        std::lock_guard lock(mutex_);
        if (healthy && conn->is_open()) {
            idle_.push_back(std::move(conn));
        } else {
            // Nothing goes to idle_, but the lower count lets a waiter open a fresh connection.
            --open_count_;
        }
    }
    returned_.notify_one();
    // A dropped connection is closed here, outside the lock.
}

http::ApiError Database::translate(const std::exception& e, bool& connection_lost) {
    // The one branch that sets connection_lost; transact() then marks the lease broken, so the
    // connection is not pooled again.
    if (dynamic_cast<const pqxx::broken_connection*>(&e) != nullptr) {
        connection_lost = true;
        log::error("db", "database connection lost: {}", e.what());
        return http::errors::database_unavailable();
    }
    if (const auto* sql = dynamic_cast<const pqxx::sql_error*>(&e)) {
        // Only the first line: the server's DETAIL lines quote row values (a password hash
        // among them). The statement text holds placeholders only.
        const std::string_view what = sql->what();
        log::error("db", "statement failed ({}): {} [{}]", sql->sqlstate(),
                   what.substr(0, what.find('\n')), sql->query());
        // The database's disk is full: nothing the user typed is wrong, and it says what to do.
        if (sql->sqlstate() == "53100")
            return http::errors::storage_full();
        return http::errors::internal();
    }
    log::error("db", "database failure: {}", e.what());
    return http::errors::internal();
}

std::expected<void, std::string> Database::wait_until_reachable(
    std::chrono::steady_clock::time_point deadline) {
    std::string last;
    while (true) {
        try {
            pqxx::connection probe(dsn_);
            return {};
        } catch (const std::exception& e) {
            last = e.what();
        }
        // Checked after an attempt, so even a deadline already past gets one try.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::unexpected(last);
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
}

}  // namespace brenvika::db
