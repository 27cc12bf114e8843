/*
 * Hashes and checks passwords with Argon2id while a ticket gate limits how many computations run
 * at once. hash and verify each hold a place in the gate for the length of the libsodium call. The
 * constructor makes one hash of random bytes, which verify_nothing later checks against.
 */
#include "auth/password.hpp"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace brenvika::auth {

namespace {

// Holds one place in the gate for a scope, so that each return and exception gives it back. A copy
// would leave twice, hence none is allowed.
class GateHold {
  public:
    explicit GateHold(PasswordHasher::Gate& gate) : gate_(gate) { gate_.enter(); }
    ~GateHold() { gate_.leave(); }
    GateHold(const GateHold&) = delete;
    GateHold& operator=(const GateHold&) = delete;

  private:
    PasswordHasher::Gate& gate_;
};

}  // namespace

unsigned default_hash_parallelism() {
    // hardware_concurrency may return 0 when the number is unknown; that counts as one core, and
    // the clamp then lifts 1 / 2 = 0 to 1.
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp(cores / 2, 1u, 4u);
}

void PasswordHasher::Gate::enter() {
    std::unique_lock lock(mutex_);
    const std::uint64_t ticket = next_ticket_++;
    // With a capacity of 2, tickets 0 and 1 pass at once; ticket 2 waits until a leave raises the
    // bound from 2 to 3.
    turn_.wait(lock, [&] { return ticket < admitted_below_; });
}

void PasswordHasher::Gate::leave() {
    {
        std::lock_guard lock(mutex_);
        ++admitted_below_;
    }
    // Everyone is woken because only the waiter with the newly admitted ticket may go on;
    // notify_one could wake another, which would sleep again.
    turn_.notify_all();
}

HashCost interactive_cost() {
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

// A capacity of zero is raised to one: the constructor itself calls hash and would otherwise wait
// at the gate for ever.
PasswordHasher::PasswordHasher(unsigned max_parallel, HashCost cost)
    : gate_(std::max(max_parallel, 1u)), cost_(cost) {
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium cannot be initialised");
    unsigned char noise[32];
    randombytes_buf(noise, sizeof noise);
    auto dummy = hash(std::string_view(reinterpret_cast<const char*>(noise), sizeof noise));
    if (!dummy)
        throw std::runtime_error(dummy.error());
    dummy_hash_ = std::move(*dummy);
}

std::expected<std::string, std::string> PasswordHasher::hash(std::string_view password) {
    char out[crypto_pwhash_STRBYTES];
    GateHold hold(gate_);
    if (crypto_pwhash_str_alg(out, password.data(), password.size(), cost_.passes,
                              cost_.memory_bytes, crypto_pwhash_ALG_ARGON2ID13) != 0) {
        return std::unexpected("password hashing ran out of memory");
    }
    return std::string(out);
}

bool PasswordHasher::verify(std::string_view encoded, std::string_view password) {
    // libsodium wants a NUL-terminated hash string.
    const std::string hash(encoded);
    GateHold hold(gate_);
    return crypto_pwhash_str_verify(hash.c_str(), password.data(), password.size()) == 0;
}

void PasswordHasher::verify_nothing(std::string_view password) {
    (void)verify(dummy_hash_, password);
}

}  // namespace brenvika::auth
