/*
 * Parses minisign keys and signatures and checks a package against them with libsodium. The
 * parsers cut a text into lines, decode the base64 lines to an exact length and copy the fields
 * out by offset. verify_file and verify_bytes keep the same order: start libsodium, compare the
 * key ids, then have verify_message check both signatures, over the BLAKE2b-512 hash for the
 * prehashed form or over the content itself for the legacy form. The first step that fails ends
 * the check and returns its error text.
 */
#include "shell/update/minisign.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sodium.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "util/base64.hpp"
#include "util/unique_fd.hpp"

namespace vost::update {
namespace {

// The space at the end belongs to the prefix, so a line that stops at the colon is refused.
constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";

std::expected<void, std::string> ensure_sodium() {
    // sodium_init returns 1 when the library is already running, so only a negative value is a
    // failure and the call may be repeated.
    if (sodium_init() < 0)
        return std::unexpected(std::string("the crypto library cannot start"));
    return {};
}

// The lines of a key or signature file; a final newline is allowed, CR before LF is dropped.
std::vector<std::string_view> split_lines(std::string_view text) {
    // The views point into `text`, which has to outlive them. A text of two lines and a final
    // newline gives two entries; one more blank line gives a third, which breaks the line counts
    // the parsers ask for.
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// `what` names the field in the error texts. The size is compared before the copy, since memcpy
// reads exactly N bytes from the decoded text.
template <std::size_t N>
std::expected<std::array<std::uint8_t, N>, std::string> decode_exact(std::string_view text,
                                                                     std::string_view what) {
    auto bytes = decode_base64_strict(text);
    if (!bytes)
        return std::unexpected(fmt::format("{}: {}", what, bytes.error()));
    if (bytes->size() != N)
        return std::unexpected(fmt::format("{} has {} bytes, not {}", what, bytes->size(), N));
    std::array<std::uint8_t, N> out{};
    std::memcpy(out.data(), bytes->data(), N);
    return out;
}

// Unmaps when it goes out of scope. Copying is off because two owners would unmap the same range
// twice.
struct MappedFile {
    void* data = MAP_FAILED;
    std::size_t size = 0;
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile() {
        if (data != MAP_FAILED)
            munmap(data, size);
    }
};

std::expected<Blake2b512, std::string> hash_file(const std::filesystem::path& path) {
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return std::unexpected(fmt::format("cannot read the package: {}", std::strerror(errno)));
    Blake2bHasher hasher;
    std::vector<std::byte> buffer(1 << 16);
    for (;;) {
        ssize_t n = ::read(file.get(), buffer.data(), buffer.size());
        if (n < 0) {
            // A signal can interrupt the read before any data came; nothing is lost, so the read
            // is simply repeated.
            if (errno == EINTR)
                continue;
            return std::unexpected(
                fmt::format("cannot read the package: {}", std::strerror(errno)));
        }
        if (n == 0)
            break;
        // A read may fill only part of the buffer, so just the n bytes of this round are hashed.
        hasher.update(std::span(buffer.data(), static_cast<std::size_t>(n)));
    }
    return hasher.finish();
}

// `message` is what was signed: the 64-byte hash for the prehashed form, the file's bytes for the
// legacy form. Both signatures must hold under the same key.
std::expected<void, std::string> verify_message(const PublicKey& key, const Signature& signature,
                                                std::span<const std::uint8_t> message) {
    if (crypto_sign_verify_detached(signature.signature.data(), message.data(), message.size(),
                                    key.key.data()) != 0)
        return std::unexpected(std::string("the signature does not match the package"));
    std::vector<std::uint8_t> global(signature.signature.begin(), signature.signature.end());
    // The global signature covers the 64 signature bytes followed by the trusted comment without
    // its prefix, so a comment of 20 bytes makes a message of 84. This ties the comment to this
    // one signature: paired with another, it fails here.
    global.insert(global.end(), signature.trusted_comment.begin(), signature.trusted_comment.end());
    if (crypto_sign_verify_detached(signature.global_signature.data(), global.data(), global.size(),
                                    key.key.data()) != 0)
        return std::unexpected(std::string("the trusted comment does not match its signature"));
    return {};
}

// Runs before the signature checks, so that a package signed with another key gets an error naming
// both keys and not a plain mismatch.
std::expected<void, std::string> check_key_id(const PublicKey& key, const Signature& signature) {
    if (signature.key_id != key.key_id)
        return std::unexpected(
            fmt::format("the package was signed with key {}, not with the update key {}",
                        key_id_text(signature.key_id), key_id_text(key.key_id)));
    return {};
}

}  // namespace

std::expected<std::string, std::string> decode_base64_strict(std::string_view text) {
    if (text.empty())
        return std::unexpected(std::string("empty base64 text"));
    auto decoded = base64_decode(text);
    if (!decoded)
        return std::unexpected(std::string("not valid base64"));
    return std::move(*decoded);
}

std::expected<PublicKey, std::string> parse_public_key_file(std::string_view text) {
    auto lines = split_lines(text);
    if (lines.size() != 2)
        return std::unexpected(std::string("a public key has two lines"));
    if (!lines[0].starts_with(kUntrustedPrefix))
        return std::unexpected(
            std::string("the public key does not start with an untrusted comment"));
    // The 42 bytes are 2 for the algorithm, 8 for the key id and 32 for the key, hence the offsets
    // 2 and 10 below.
    auto bytes = decode_exact<42>(lines[1], "the public key");
    if (!bytes)
        return std::unexpected(bytes.error());
    if ((*bytes)[0] != 'E' || (*bytes)[1] != 'd')
        return std::unexpected(std::string("the public key is not an Ed25519 key"));
    PublicKey key;
    std::memcpy(key.key_id.data(), bytes->data() + 2, 8);
    std::memcpy(key.key.data(), bytes->data() + 10, 32);
    return key;
}

std::expected<PublicKey, std::string> parse_public_key_setting(std::string_view base64_text) {
    auto file = decode_base64_strict(base64_text);
    if (!file)
        return std::unexpected(fmt::format("the public key setting: {}", file.error()));
    // The returned key holds copies of the bytes, so it does not depend on the decoded text, which
    // ends with this function.
    return parse_public_key_file(*file);
}

std::expected<Signature, std::string> parse_signature(std::string_view text) {
    auto lines = split_lines(text);
    if (lines.size() != 4)
        return std::unexpected(std::string("a signature has four lines"));
    if (!lines[0].starts_with(kUntrustedPrefix))
        return std::unexpected(
            std::string("the signature does not start with an untrusted comment"));
    // The 74 bytes are 2 for the algorithm, 8 for the key id and 64 for the signature.
    auto bytes = decode_exact<74>(lines[1], "the signature");
    if (!bytes)
        return std::unexpected(bytes.error());
    Signature signature;
    // Only the case of the second letter tells the two forms apart, and it decides whether the
    // hash or the content is checked later.
    if ((*bytes)[0] == 'E' && (*bytes)[1] == 'D')
        signature.algorithm = SignatureAlgorithm::Prehashed;
    else if ((*bytes)[0] == 'E' && (*bytes)[1] == 'd')
        signature.algorithm = SignatureAlgorithm::Legacy;
    else
        return std::unexpected(std::string("unknown signature algorithm"));
    std::memcpy(signature.key_id.data(), bytes->data() + 2, 8);
    std::memcpy(signature.signature.data(), bytes->data() + 10, 64);
    if (!lines[2].starts_with(kTrustedPrefix))
        return std::unexpected(std::string("the signature has no trusted comment"));
    // Kept without the prefix and without a CR at the end, since exactly these bytes go into the
    // global signature check.
    signature.trusted_comment = std::string(lines[2].substr(kTrustedPrefix.size()));
    auto global = decode_exact<64>(lines[3], "the global signature");
    if (!global)
        return std::unexpected(global.error());
    signature.global_signature = *global;
    return signature;
}

std::string key_id_text(const KeyId& id) {
    std::string out;
    // Goes from the last byte to the first because the id is little-endian: the bytes 01 02 03 04
    // 05 06 07 08 print as 0807060504030201. Two digits per byte keep leading zeros.
    for (auto it = id.rbegin(); it != id.rend(); ++it)
        out += fmt::format("{:02X}", *it);
    return out;
}

// Defined here so that the header needs none of libsodium's types.
struct Blake2bHasher::State {
    crypto_generichash_state state;
};

Blake2bHasher::Blake2bHasher() : state_(std::make_unique<State>()) {
    (void)ensure_sodium();
    // No key, and the longest output of 64 bytes. This length has to equal the one finish asks
    // for, which is the size of Blake2b512.
    crypto_generichash_init(&state_->state, nullptr, 0, crypto_generichash_BYTES_MAX);
}
// Defaulted here because unique_ptr needs the complete State to delete it. A moved-from hasher has
// no state, so it may only be destroyed or assigned to.
Blake2bHasher::~Blake2bHasher() = default;
Blake2bHasher::Blake2bHasher(Blake2bHasher&&) noexcept = default;
Blake2bHasher& Blake2bHasher::operator=(Blake2bHasher&&) noexcept = default;

void Blake2bHasher::update(std::span<const std::byte> data) {
    crypto_generichash_update(&state_->state, reinterpret_cast<const unsigned char*>(data.data()),
                              data.size());
}

// Closes the hash state, so call this once and pass no more data afterwards.
Blake2b512 Blake2bHasher::finish() {
    Blake2b512 out{};
    crypto_generichash_final(&state_->state, out.data(), out.size());
    return out;
}

std::expected<void, std::string> verify_file(const PublicKey& key, const Signature& signature,
                                             const std::filesystem::path& path,
                                             const Blake2b512* prehash) {
    if (auto ready = ensure_sodium(); !ready)
        return ready;
    if (auto same = check_key_id(key, signature); !same)
        return same;
    if (signature.algorithm == SignatureAlgorithm::Prehashed) {
        // The given hash is used as it is and the file is not opened, so it must have been made
        // from the very bytes at `path`.
        if (prehash)
            return verify_message(key, signature, *prehash);
        auto hash = hash_file(path);
        if (!hash)
            return std::unexpected(hash.error());
        return verify_message(key, signature, *hash);
    }
    // The legacy form signs the whole file: map it rather than hold a copy.
    UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return std::unexpected(fmt::format("cannot read the package: {}", std::strerror(errno)));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return std::unexpected(fmt::format("cannot read the package: {}", std::strerror(errno)));
    MappedFile map;
    map.size = static_cast<std::size_t>(info.st_size);
    // mmap refuses a length of 0, so an empty file is checked as an empty message. map.data is
    // still MAP_FAILED here, so the destructor unmaps nothing.
    if (map.size == 0)
        return verify_message(key, signature, {});
    map.data = ::mmap(nullptr, map.size, PROT_READ, MAP_PRIVATE, file.get(), 0);
    if (map.data == MAP_FAILED)
        return std::unexpected(fmt::format("cannot read the package: {}", std::strerror(errno)));
    return verify_message(key, signature,
                          std::span(static_cast<const std::uint8_t*>(map.data), map.size));
}

std::expected<void, std::string> verify_bytes(const PublicKey& key, const Signature& signature,
                                              std::span<const std::byte> content) {
    if (auto ready = ensure_sodium(); !ready)
        return ready;
    if (auto same = check_key_id(key, signature); !same)
        return same;
    auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size());
    if (signature.algorithm == SignatureAlgorithm::Prehashed) {
        // The content is already in memory, so one update call hashes it all and no prehash
        // parameter is needed.
        Blake2bHasher hasher;
        hasher.update(content);
        auto hash = hasher.finish();
        return verify_message(key, signature, hash);
    }
    return verify_message(key, signature, bytes);
}

}  // namespace vost::update
