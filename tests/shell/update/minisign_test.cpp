/*
 * Checks how minisign keys and signatures are parsed and what verification accepts. Two key pairs
 * are made once for the suite: the signer, whose public key plays the update key, and a stranger.
 * Signatures come from real signing runs, and the bad ones are derived from them by swapping a
 * line or by decoding it, changing bytes and encoding it again. A signature passes through
 * parse_signature first and then goes with the key to verify_file or verify_bytes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "shell/update/minisign.hpp"
#include "support.hpp"

namespace {

using namespace vost::update;
using ::testing::HasSubstr;
using vost::testing::MinisignKey;
using vost::testing::read_file;
using vost::testing::TempDir;
using vost::testing::write_file;

// Counts lines from zero; at() throws on an index past the end, so a wrong index cannot pass
// unnoticed. The result ends in a newline whether or not the input did.
std::string replace_line(const std::string& text, int index, const std::string& line) {
    std::vector<std::string> lines;
    std::stringstream in(text);
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    lines.at(index) = line;
    std::string out;
    for (const auto& l : lines)
        out += l + "\n";
    return out;
}

std::string line_of(const std::string& text, int index) {
    std::stringstream in(text);
    std::string l;
    for (int i = 0; i <= index; ++i)
        std::getline(in, l);
    return l;
}

class MinisignTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The folder comes first because both key pairs are written into it. Tests share it as
        // well, so their file names must not clash.
        dir = new TempDir();
        signer = new MinisignKey(MinisignKey::generate(dir->path(), "signer"));
        stranger = new MinisignKey(MinisignKey::generate(dir->path(), "stranger"));
    }
    static void TearDownTestSuite() {
        delete signer;
        delete stranger;
        // Deleted last, after the keys whose files it holds.
        delete dir;
    }
    static PublicKey key_of(const MinisignKey& key) {
        return parse_public_key_file(read_file(key.public_file)).value();
    }

    static inline TempDir* dir = nullptr;
    static inline MinisignKey* signer = nullptr;
    static inline MinisignKey* stranger = nullptr;
};

TEST_F(MinisignTest, TheConfiguredKeyOfThisBuildIsReadable) {
    // The key file as the configuration carries it: base64 of both lines.
    auto key = parse_public_key_setting(
        "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgMkIyMkVGNTkyN0ZFOEVCOQpSV1M1anY0bldlOG"
        "lLeE1FYlYyVlBIcU1PelRTOGN3eThNTzZtSi9DU0d6dlNYVjZtQnhjNERxSQo=");
    ASSERT_TRUE(key) << key.error();
    EXPECT_EQ(key_id_text(key->key_id), "2B22EF5927FE8EB9");
    // A fresh key has to give the same bytes whether it comes through the setting or straight from
    // its file.
    auto generated = parse_public_key_setting(signer->setting());
    ASSERT_TRUE(generated) << generated.error();
    EXPECT_EQ(generated->key, key_of(*signer).key);
}

TEST_F(MinisignTest, Base64IsDecodedStrictly) {
    struct Case {
        std::string text;
        bool ok;
    };
    // "aGVsbG9=" leaves non-zero bits after the last byte; "a\xeaVsbG8=" has a byte above
    // ASCII where a digit belongs.
    const std::vector<Case> cases = {
        {"aGVsbG8=", true},      {"aGVsbG8", false},  {"aGVsbG8=\n", false},
        {"aGVsbG8=junk", false}, {"aGVsbG9=", false}, {" aGVsbG8=", false},
        {"aGV sbG8=", false},    {"", false},         {"aGVsbG8=====", false},
        {"a\xeaVsbG8=", false},
    };
    // This decoder belongs to vost::update and refuses empty text, unlike
    // vost::decode_base64_strict, which returns no bytes for it.
    for (const auto& c : cases) {
        auto decoded = decode_base64_strict(c.text);
        EXPECT_EQ(decoded.has_value(), c.ok) << c.text;
        if (decoded) {
            EXPECT_EQ(*decoded, "hello");
        }
    }
}

TEST_F(MinisignTest, MalformedKeysAndSignaturesAreRefused) {
    std::string key = read_file(signer->public_file);
    write_file(dir->path() / "content", "content");
    std::string signature = signer->sign(dir->path() / "content", "comment");
    struct Case {
        const char* what;
        std::string text;
        bool is_key;
        const char* error;
    };
    // The decoded signature line is 2 algorithm bytes, 8 of key id and 64 of signature, 74 in all;
    // a key has 32 after the id, so 42. Dropping four digits from the global signature removes
    // three whole bytes, which leaves valid base64 of the wrong length. "RX" keeps the first
    // algorithm byte, E, and sets the upper half of the second to 7, which fits neither D (44) nor
    // d (64).
    const std::vector<Case> cases = {
        {"one line key", line_of(key, 1) + "\n", true, "two lines"},
        {"key without comment", "hello\n" + line_of(key, 1) + "\n", true, "untrusted comment"},
        {"key line cut", replace_line(key, 1, line_of(key, 1).substr(0, 40)), true,
         "the public key"},
        {"signature as key", replace_line(key, 1, line_of(signature, 1)), true, "74 bytes, not 42"},
        {"three line signature",
         line_of(signature, 0) + "\n" + line_of(signature, 1) + "\n" + line_of(signature, 2) + "\n",
         false, "four lines"},
        {"no trusted comment", replace_line(signature, 2, "comment: x"), false,
         "no trusted comment"},
        {"global signature cut", replace_line(signature, 3, line_of(signature, 3).substr(4)), false,
         "global signature"},
        {"unknown algorithm", replace_line(signature, 1, "RX" + line_of(signature, 1).substr(2)),
         false, "algorithm"},
    };
    for (const auto& c : cases) {
        std::string error =
            c.is_key ? parse_public_key_file(c.text).error() : parse_signature(c.text).error();
        EXPECT_THAT(error, HasSubstr(c.error)) << c.what;
    }
}

TEST_F(MinisignTest, VerifiesWhatMinisignSignedAndNothingElse) {
    std::string content(300000, 'x');
    // The cast keeps the low eight bits; as 7 is odd, the pattern runs through all 256 byte values
    // before it repeats.
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    auto file = dir->path() / "package.bin";
    write_file(file, content);
    std::string prehashed = signer->sign(file, "timestamp:1 file:package.bin");
    // The last argument asks for the legacy form, which signs the content itself and not its
    // BLAKE2b hash.
    std::string legacy = signer->sign(file, "timestamp:1 file:package.bin", true);
    std::string by_stranger = stranger->sign(file, "timestamp:1 file:package.bin");
    auto other = dir->path() / "other.bin";
    // One extra byte at the end is the whole difference.
    write_file(other, content + "!");
    std::string for_other = signer->sign(other, "timestamp:1 file:package.bin");

    // A signature whose key id names the signer but whose bytes are the stranger's.
    std::string forged_id = by_stranger;
    {
        auto bytes = decode_base64_strict(line_of(by_stranger, 1)).value();
        auto signer_id = key_of(*signer).key_id;
        // The key id starts after the two algorithm bytes. With the signer's id in place the check
        // for another key passes, so the refusal has to come from the signature itself.
        std::copy(signer_id.begin(), signer_id.end(), bytes.begin() + 2);
        forged_id = replace_line(by_stranger, 1, vost::testing::base64(bytes));
    }
    // The content signature still fits here. The global signature covers the trusted comment too,
    // so it is the one that fails.
    std::string edited_comment =
        replace_line(prehashed, 2, "trusted comment: timestamp:1 file:other.bin");
    std::string legacy_edited =
        replace_line(legacy, 2, "trusted comment: timestamp:2 file:package.bin");
    // The algorithm bytes switched: a legacy signature presented as prehashed.
    std::string relabelled;
    {
        auto bytes = decode_base64_strict(line_of(legacy, 1)).value();
        // "Ed" becomes "ED", so the verifier tests the signature against the hash although it was
        // made over the content.
        bytes[1] = 'D';
        relabelled = replace_line(legacy, 1, vost::testing::base64(bytes));
    }

    struct Case {
        const char* what;
        std::string signature;
        const char* error;  // empty: verifies
    };
    const std::vector<Case> cases = {
        {"prehashed", prehashed, ""},
        {"legacy", legacy, ""},
        {"another key", by_stranger, "not with the update key"},
        {"key id of the signer, bytes of another key", forged_id, "does not match the package"},
        {"signature of other content", for_other, "does not match the package"},
        {"edited trusted comment", edited_comment, "trusted comment does not match"},
        {"edited trusted comment, legacy", legacy_edited, "trusted comment does not match"},
        {"legacy relabelled as prehashed", relabelled, "does not match the package"},
    };
    auto key = key_of(*signer);
    Blake2bHasher hasher;
    hasher.update(std::as_bytes(std::span(content.data(), content.size())));
    // A hash made in advance, as a caller that has already hashed the content would pass it. The
    // file is still given, since a legacy signature needs the content.
    auto prehash = hasher.finish();
    for (const auto& c : cases) {
        auto signature = parse_signature(c.signature);
        ASSERT_TRUE(signature) << c.what << ": " << signature.error();
        auto from_file = verify_file(key, *signature, file);
        auto with_hash = verify_file(key, *signature, file, &prehash);
        auto from_bytes =
            verify_bytes(key, *signature, std::as_bytes(std::span(content.data(), content.size())));
        // File, file with a ready hash, and bytes in memory must reach the same verdict for the
        // same reason.
        for (const auto* result : {&from_file, &with_hash, &from_bytes}) {
            if (*c.error == 0) {
                EXPECT_TRUE(*result) << c.what << ": " << result->error();
            } else {
                ASSERT_FALSE(*result) << c.what;
                EXPECT_THAT(result->error(), HasSubstr(c.error)) << c.what;
            }
        }
    }
}

TEST_F(MinisignTest, AnEmptyFileCanBeSignedInBothForms) {
    auto file = dir->path() / "empty";
    write_file(file, "");
    auto key = key_of(*signer);
    // The prehashed form signs the hash of no bytes and the legacy form an empty message; both are
    // valid signatures.
    for (bool legacy : {false, true}) {
        auto signature = parse_signature(signer->sign(file, "empty", legacy)).value();
        EXPECT_TRUE(verify_file(key, signature, file)) << legacy;
    }
}

}  // namespace
