#pragma once
// Argon2id password hashes (libsodium's encoded form, which carries its own parameters).
// Each hash takes tens of megabytes for tens of milliseconds: a gate bounds how many run at once,
// so a burst of sign-ins queues instead of exhausting memory.

#include <expected>
#include <semaphore>
#include <string>
#include <string_view>

namespace brenvika::auth {

class PasswordHasher {
  public:
    explicit PasswordHasher(unsigned max_parallel);

    std::expected<std::string, std::string> hash(std::string_view password);
    bool verify(std::string_view encoded, std::string_view password);
    // The same work as a failed verify; run when there is no hash to check against, so that an
    // unknown user name costs as long as a wrong password.
    void verify_nothing(std::string_view password);

  private:
    std::counting_semaphore<1024> gate_;
    std::string dummy_hash_;
};

// A sensible gate for this machine: half the cores, between 1 and 8.
unsigned default_hash_parallelism();

}  // namespace brenvika::auth
