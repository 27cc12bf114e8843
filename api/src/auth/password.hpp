#pragma once
// Argon2id password hashes (libsodium's encoded form, which carries its own parameters).
// Each hash takes tens of megabytes for tens of milliseconds: a gate bounds how many run at once,
// so a burst of sign-ins queues instead of exhausting memory. The queue is first come, first
// served, so no sign-in waits behind later ones.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <mutex>
#include <string>
#include <string_view>

namespace brenvika::auth {

// Argon2id's passes and memory; a stored hash carries its own, so a change applies to new hashes.
struct HashCost {
    unsigned long long passes;
    std::size_t memory_bytes;
};
// libsodium's interactive setting: 2 passes over 64 MiB.
HashCost interactive_cost();

class PasswordHasher {
  public:
    explicit PasswordHasher(unsigned max_parallel, HashCost cost = interactive_cost());

    std::expected<std::string, std::string> hash(std::string_view password);
    bool verify(std::string_view encoded, std::string_view password);
    // The same work as a failed verify; run when there is no hash to check against, so that an
    // unknown user name costs as long as a wrong password.
    void verify_nothing(std::string_view password);

    class Gate {
      public:
        explicit Gate(unsigned capacity) : admitted_below_(capacity) {}
        void enter();
        void leave();

      private:
        std::mutex mutex_;
        std::condition_variable turn_;
        std::uint64_t next_ticket_ = 0;
        std::uint64_t admitted_below_;  // tickets under this number may enter
    };

  private:
    Gate gate_;
    HashCost cost_;
    std::string dummy_hash_;
};

// A sensible gate for this machine: half the cores, between 1 and 4 (measured: Argon2id is
// bound by memory bandwidth, and a fifth to eighth hash at once adds little throughput but
// 64 MiB each).
unsigned default_hash_parallelism();

}  // namespace brenvika::auth
