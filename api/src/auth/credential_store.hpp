#pragma once
// Data class of the one-time secrets: e-mailed reset codes, password-reset tokens, recovery codes
// and e-mail verification links. Only digests are stored (auth/one_time.hpp).

#include <pqxx/pqxx>

#include <chrono>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "db/database.hpp"

namespace brenvika::auth {

struct ResetCodeRow {
    std::string id;
    std::optional<std::string> user_id;
    std::optional<std::string> code_hash;
    int attempts = 0;
};

// A token row as found by its digest, locked for the rest of the transaction.
struct OneTimeTokenRow {
    std::string id;
    std::string user_id;
    std::string email;  // e-mail verifications only
    bool used = false;
    bool expired = false;
};

struct RecoveryCodeRow {
    std::string id;
    std::string code_hash;
};

class CredentialStore {
  public:
    static std::span<const db::Statement> statements();

    explicit CredentialStore(pqxx::transaction_base& tx) : tx_(tx) {}

    // Drops rows that ended more than a day ago.
    void prune();

    // Reset codes, by address.
    int code_requests_since(std::string_view email, std::chrono::seconds window);
    void retire_codes(std::string_view email);
    void insert_code(std::string_view email, const std::optional<std::string>& user_id,
                     const std::optional<std::string>& code_hash, std::chrono::seconds lifetime);
    // The newest code of the address that is neither consumed nor expired.
    std::optional<ResetCodeRow> current_code(std::string_view email);
    void count_failed_attempt(std::string_view code_id);
    void consume_code(std::string_view code_id);

    // Password-reset tokens.
    void insert_reset_token(std::string_view user_id, std::string_view token_hash,
                            std::chrono::seconds lifetime);
    std::optional<OneTimeTokenRow> reset_token(std::string_view token_hash);
    void use_reset_token(std::string_view token_id);
    // After a password change: the user's other tokens and pending codes are void.
    void void_reset_state(std::string_view user_id);

    // Recovery codes.
    void replace_recovery_codes(std::string_view user_id, const std::vector<std::string>& hashes);
    std::vector<RecoveryCodeRow> unused_recovery_codes(std::string_view user_id);
    void use_recovery_code(std::string_view code_id);
    int remaining_recovery_codes(std::string_view user_id);

    // E-mail verification links.
    void insert_verification(std::string_view user_id, std::string_view email,
                             std::string_view token_hash, std::chrono::seconds lifetime);
    std::optional<OneTimeTokenRow> verification(std::string_view token_hash);
    void use_verification(std::string_view verification_id);

  private:
    pqxx::transaction_base& tx_;
};

}  // namespace brenvika::auth
