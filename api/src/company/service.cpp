/*
 * Serves the company record and its branches, and keeps the rules of the balance PIN, with
 * CompanyStore doing the SQL. Hashing and mailing run outside the transactions, so slow work never
 * holds one open. A reset takes three calls: request_reset stores a code's digest and mails the
 * code, verify_reset_code trades the code for a ticket, and set_pin spends the ticket. PIN reads
 * and writes go to the company in view, while codes and tickets are filed under the user's own
 * company. Times are unix seconds from the injected clock.
 */
#include "company/service.hpp"

#include <fmt/format.h>

#include "company/errors.hpp"
#include "company/store.hpp"
#include "events/events.hpp"
#include "log.hpp"

namespace brenvika::company {

using http::ApiError;
using http::Json;

namespace {

// Goes into the digest both when a code is stored and when it is checked. Changing it makes the
// codes still open fail.
constexpr std::string_view kCodePurpose = "balance-pin-reset";

std::int64_t seconds(std::chrono::seconds s) {
    return s.count();
}

}  // namespace

CompanyService::CompanyService(db::Database& db, auth::PasswordHasher& hasher,
                               providers::Mailer& mailer, auth::CodeKey key, const Clock& clock,
                               PinSettings settings)
    : db_(db),
      hasher_(hasher),
      mailer_(mailer),
      key_(std::move(key)),
      clock_(clock),
      settings_(settings) {}

std::expected<Json, ApiError> CompanyService::company(const Caller& who) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        auto found = CompanyStore(tx).find(who.active_company_id);
        if (!found)
            return std::unexpected(http::errors::not_found());
        return *found;
    });
}

std::expected<std::vector<Json>, ApiError> CompanyService::branches(const Caller& who) {
    return db_.transact<std::vector<Json>>(
        [&](pqxx::work& tx) -> std::expected<std::vector<Json>, ApiError> {
            // Uses the user's own company, not the one in view, so the list stays the same while a
            // branch is viewed.
            return CompanyStore(tx).branches(who.company_id);
        });
}

std::expected<Json, ApiError> CompanyService::branch_balances(const Caller& who) {
    return db_.transact<Json>([&](pqxx::work& tx) -> std::expected<Json, ApiError> {
        return CompanyStore(tx).branch_balances(who.company_id);
    });
}

// Works in three steps: read the PIN state, check the hash, then record the result in a second
// transaction. The failure count is raised in SQL from the row as it stands then, not from the
// state read first, so failures of parallel requests add up.
std::expected<bool, ApiError> CompanyService::verify_pin(const Caller& who,
                                                         const std::string& pin) {
    const auto& company = who.active_company_id;
    auto state = db_.transact<PinState>([&](pqxx::work& tx) -> std::expected<PinState, ApiError> {
        return CompanyStore(tx).pin(company, now());
    });
    if (!state)
        return std::unexpected(state.error());
    // Also the answer for a company id without a row, since the store then returns an empty state.
    if (!state->hash)
        return std::unexpected(errors::pin_not_set());
    // Stops before the hash: while locked even the right PIN is refused, and such tries neither
    // count nor prolong the lock.
    if (state->locked)
        return std::unexpected(errors::pin_locked());
    // The hash is checked outside any transaction: it takes tens of milliseconds.
    const bool valid = hasher_.verify(*state->hash, pin);
    // If the result cannot be recorded the caller gets an error instead of the verdict, so no
    // verdict is given without being counted. With the default settings the fifth failure in a row
    // locks the PIN for 900 seconds.
    auto kept = db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        CompanyStore store(tx);
        if (valid)
            store.pin_passed(company);
        else
            store.pin_failed(company, now(), settings_.failure_limit,
                             now() + seconds(settings_.lock));
        return {};
    });
    if (!kept)
        return std::unexpected(kept.error());
    return valid;
}

std::expected<void, ApiError> CompanyService::set_pin(const Caller& who, const NewPin& form) {
    const auto& company = who.active_company_id;
    auto state = db_.transact<PinState>([&](pqxx::work& tx) -> std::expected<PinState, ApiError> {
        return CompanyStore(tx).pin(company, now());
    });
    if (!state)
        return std::unexpected(state.error());

    // Which proof the change rests on. A company without a PIN needs none, and a ticket or current
    // PIN sent anyway is ignored.
    enum class Proof { none_needed, ticket, current };
    Proof proof = Proof::none_needed;
    if (state->hash) {
        // A ticket wins over a current PIN and skips the lock check, so a locked-out owner can
        // still reset. Here it is only noted; the last transaction checks it.
        if (form.reset_ticket) {
            proof = Proof::ticket;
        } else if (form.current_pin) {
            if (state->locked)
                return std::unexpected(errors::pin_locked());
            if (!hasher_.verify(*state->hash, *form.current_pin)) {
                // A wrong current PIN counts towards the same lock as verify_pin; otherwise this
                // route would allow unlimited guesses.
                auto kept =
                    db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
                        CompanyStore(tx).pin_failed(company, now(), settings_.failure_limit,
                                                    now() + seconds(settings_.lock));
                        return {};
                    });
                if (!kept)
                    return std::unexpected(kept.error());
                return std::unexpected(errors::wrong_current_pin());
            }
            proof = Proof::current;
        } else {
            return std::unexpected(errors::current_pin_required());
        }
    }
    // Hashed before the last transaction opens, because hashing is slow.
    auto hash = hasher_.hash(form.pin);
    if (!hash) {
        log::error("company", "balance PIN hashing failed: {}", hash.error());
        return std::unexpected(http::errors::internal());
    }
    return db_.transact<void>([&](pqxx::work& tx) -> std::expected<void, ApiError> {
        CompanyStore store(tx);
        // The ticket is spent in the same transaction that sets the PIN.
        if (proof == Proof::ticket &&
            !store.use_ticket(company, auth::sha256_hex(*form.reset_ticket), now()))
            return std::unexpected(errors::current_pin_required());
        store.set_pin(company, *hash);
        // Other sessions show whether a PIN is set (the lock screen asks for it).
        events::invalidate(tx, who, {"Company"});
        return {};
    });
}

std::expected<void, ApiError> CompanyService::request_reset(const Caller& who) {
    // Checked first, so that no code is stored or counted when no mail can go out.
    if (!mailer_.configured())
        return std::unexpected(errors::reset_unavailable());
    const std::string code = auth::random_digits(6);
    // A missing address and a reached limit travel as plain values and become errors after the
    // transaction.
    struct Planned {
        std::optional<std::string> email;
        bool limited = false;
    };
    auto planned = db_.transact<Planned>([&](pqxx::work& tx) -> std::expected<Planned, ApiError> {
        CompanyStore store(tx);
        Planned p{store.email_of(who.user_id)};
        if (!p.email)
            return p;
        // The window slides and counts the whole company's codes, whoever asked. With 3 codes per
        // 900 seconds, made at 0, 60 and 120, a request at 600 finds three and is refused; at 900
        // the first no longer counts, so it goes through.
        if (store.codes_since(who.company_id, now() - seconds(settings_.code_window)) >=
            settings_.codes_per_window) {
            p.limited = true;
            return p;
        }
        store.add_code(who.company_id, who.user_id, key_.digest(kCodePurpose, code), now(),
                       now() + seconds(settings_.code_life));
        return p;
    });
    if (!planned)
        return std::unexpected(planned.error());
    if (!planned->email)
        return std::unexpected(errors::reset_unavailable());
    if (planned->limited)
        return std::unexpected(errors::reset_rate_limited());
    // Sent after the transaction has ended, so a code is in the database before its owner can type
    // it. If sending fails the code remains stored and still counts towards the window. The text
    // names 10 minutes literally: change it together with code_life.
    auto sent = mailer_.send(providers::MailMessage{
        *planned->email, "Bakiye PIN sıfırlama",
        fmt::format("Bakiye PIN sıfırlama kodunuz: {}\nKod 10 dakika geçerlidir.", code)});
    if (!sent) {
        log::error("company", "PIN reset mail failed: {}", sent.error());
        return std::unexpected(errors::reset_unavailable());
    }
    return {};
}

std::expected<std::string, ApiError> CompanyService::verify_reset_code(const Caller& who,
                                                                       const std::string& code) {
    enum class Outcome { expired, exhausted, invalid, right };
    // Only the ticket's SHA-256 is stored; the text itself exists just in the answer to the
    // caller.
    const std::string ticket = auth::random_token();
    // Counted attempts must stay counted: the transaction commits every outcome.
    auto outcome = db_.transact<Outcome>([&](pqxx::work& tx) -> std::expected<Outcome, ApiError> {
        CompanyStore store(tx);
        // The read locks the code's row until the transaction ends, so parallel guesses are
        // counted one after another and cannot slip past the limit.
        const auto latest = store.latest_code(who.company_id, now());
        // A code already used or replaced is not found at all, so it is reported as expired too.
        if (!latest || latest->expired)
            return Outcome::expired;
        // Once the limit is reached even the right code is refused.
        if (latest->attempts >= settings_.code_attempts)
            return Outcome::exhausted;
        if (!auth::same_digest(latest->code_hash, key_.digest(kCodePurpose, code))) {
            store.code_attempted(latest->id);
            // attempts holds the count before this try. With a limit of 5, a wrong code at 3 makes
            // 4 and is invalid; at 4 it makes 5 and is exhausted, so the user learns at once to
            // ask for a new code.
            return latest->attempts + 1 >= settings_.code_attempts ? Outcome::exhausted
                                                                   : Outcome::invalid;
        }
        // Using up the code and adding the ticket share one transaction, so a code yields one
        // ticket at most.
        store.code_used(latest->id, now());
        store.add_ticket(who.company_id, auth::sha256_hex(ticket),
                         now() + seconds(settings_.ticket_life));
        return Outcome::right;
    });
    if (!outcome)
        return std::unexpected(outcome.error());
    switch (*outcome) {
        case Outcome::expired:
            return std::unexpected(errors::reset_code_expired());
        case Outcome::exhausted:
            return std::unexpected(errors::reset_code_exhausted());
        case Outcome::invalid:
            return std::unexpected(errors::reset_code_invalid());
        case Outcome::right:
            break;
    }
    return ticket;
}

}  // namespace brenvika::company
