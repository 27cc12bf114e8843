#pragma once
// Minisign public keys and signatures: the prehashed form ("ED", Ed25519 over the BLAKE2b-512 of
// the file) and the legacy form ("Ed", Ed25519 over the file itself), each with a trusted
// comment covered by a second, global signature.

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace vost::update {

using KeyId = std::array<std::uint8_t, 8>;
using Blake2b512 = std::array<std::uint8_t, 64>;

struct PublicKey {
    KeyId key_id{};
    std::array<std::uint8_t, 32> key{};
};

enum class SignatureAlgorithm { Prehashed, Legacy };

struct Signature {
    SignatureAlgorithm algorithm = SignatureAlgorithm::Prehashed;
    KeyId key_id{};
    std::array<std::uint8_t, 64> signature{};
    std::string trusted_comment;  // the text after "trusted comment: "
    std::array<std::uint8_t, 64> global_signature{};
};

// Standard base64 with padding, nothing before, after or inside it.
std::expected<std::string, std::string> decode_base64_strict(std::string_view text);

// The key file's two lines: an untrusted comment, then the base64 key line.
std::expected<PublicKey, std::string> parse_public_key_file(std::string_view text);
// The configured form: the key file, base64-encoded as a whole.
std::expected<PublicKey, std::string> parse_public_key_setting(std::string_view base64_text);
// The signature file's four lines.
std::expected<Signature, std::string> parse_signature(std::string_view text);

// Key ids are shown as minisign shows them: the 64-bit little-endian number in upper-case hex.
std::string key_id_text(const KeyId& id);

// Incremental BLAKE2b-512, so a package is hashed while it is written to disk.
class Blake2bHasher {
  public:
    Blake2bHasher();
    ~Blake2bHasher();
    Blake2bHasher(Blake2bHasher&&) noexcept;
    Blake2bHasher& operator=(Blake2bHasher&&) noexcept;
    void update(std::span<const std::byte> data);
    Blake2b512 finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Checks that `signature` was made by `key` over the file at `path` and over its trusted
// comment. For the prehashed form `prehash` (the file's BLAKE2b-512, when already known) saves a
// second pass; the legacy form maps the file.
std::expected<void, std::string> verify_file(const PublicKey& key, const Signature& signature,
                                             const std::filesystem::path& path,
                                             const Blake2b512* prehash = nullptr);
// The same over bytes in memory.
std::expected<void, std::string> verify_bytes(const PublicKey& key, const Signature& signature,
                                              std::span<const std::byte> content);

}  // namespace vost::update
