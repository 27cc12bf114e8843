#include <gtest/gtest.h>

#include "auth/base64url.hpp"
#include "auth/token.hpp"

namespace brenvika::auth {
namespace {

const std::string kSecret(64, 'k');
constexpr std::int64_t kNow = 1'800'000'000;

TokenClaims claims(std::int64_t exp = kNow + 3600) {
    return TokenClaims{"11111111-1111-4111-8111-111111111111",
                       "22222222-2222-4222-8222-222222222222",
                       "VIEWER",
                       "33333333-3333-4333-8333-333333333333",
                       kNow - 10,
                       exp};
}

std::string part(const std::string& token, int index) {
    std::size_t start = 0;
    for (int i = 0; i < index; ++i)
        start = token.find('.', start) + 1;
    return token.substr(start, token.find('.', start) - start);
}

TEST(Token, RoundTripKeepsEveryClaim) {
    const TokenSigner signer(kSecret);
    const auto verified = signer.verify(signer.sign(claims()), kNow);
    ASSERT_TRUE(verified);
    EXPECT_EQ(verified->user_id, claims().user_id);
    EXPECT_EQ(verified->company_id, claims().company_id);
    EXPECT_EQ(verified->role, "VIEWER");
    EXPECT_EQ(verified->session_id, claims().session_id);
    EXPECT_EQ(verified->expires_at, kNow + 3600);
}

TEST(Token, ExpiryIsExclusive) {
    const TokenSigner signer(kSecret);
    const auto token = signer.sign(claims(kNow));
    EXPECT_EQ(signer.verify(token, kNow).error(), TokenError::expired);
    EXPECT_TRUE(signer.verify(token, kNow - 1));
}

TEST(Token, ForgeriesAreRefused) {
    const TokenSigner signer(kSecret);
    const TokenSigner other(std::string(64, 'x'));
    const std::string good = signer.sign(claims());
    const std::string header = part(good, 0);
    const std::string payload = part(good, 1);
    const std::string signature = part(good, 2);

    auto owner = claims();
    owner.role = "OWNER";
    const std::string owner_payload = part(other.sign(owner), 1);
    const std::string none_header = base64url_encode(R"({"alg":"none","typ":"JWT"})");
    // An expired token signed with a wrong key must not be reported as merely expired.
    const std::string expired_forgery = other.sign(claims(kNow - 1));

    struct Case {
        const char* what;
        std::string token;
        TokenError error;
    };
    const std::vector<Case> cases = {
        {"empty", "", TokenError::malformed},
        {"two parts", header + "." + payload, TokenError::malformed},
        {"four parts", good + ".x", TokenError::malformed},
        {"other key", other.sign(claims()), TokenError::bad_signature},
        {"payload swapped", header + "." + owner_payload + "." + signature,
         TokenError::bad_signature},
        {"alg none", none_header + "." + payload + ".", TokenError::malformed},
        {"signature cut", header + "." + payload + "." + signature.substr(0, 20),
         TokenError::bad_signature},
        {"signature padded", good + "=", TokenError::bad_signature},
        {"expired forgery", expired_forgery, TokenError::bad_signature},
    };
    for (const auto& c : cases) {
        const auto verified = signer.verify(c.token, kNow);
        ASSERT_FALSE(verified) << c.what;
        EXPECT_EQ(verified.error(), c.error) << c.what;
    }
}

TEST(Token, SignedPayloadWithoutRequiredClaimsIsMalformed) {
    auto no_uuid = claims();
    no_uuid.session_id = "1 OR 1=1";
    const TokenSigner signer(kSecret);
    EXPECT_EQ(signer.verify(signer.sign(no_uuid), kNow).error(), TokenError::malformed);
}

TEST(Base64Url, DecodingIsStrict) {
    EXPECT_EQ(base64url_decode(base64url_encode("any\xff bytes")), "any\xff bytes");
    EXPECT_FALSE(base64url_decode("YQ=="));        // padding
    EXPECT_FALSE(base64url_decode("Y+Q"));         // not the url alphabet
    EXPECT_FALSE(base64url_decode("YQ!"));         // trailing junk
    EXPECT_FALSE(base64url_decode("YW\xea\xea"));  // a byte above ASCII where a digit belongs
}

}  // namespace
}  // namespace brenvika::auth
