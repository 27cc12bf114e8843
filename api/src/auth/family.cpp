#include "auth/family.hpp"

#include "auth/company_store.hpp"
#include "auth/credential_store.hpp"
#include "auth/session_store.hpp"
#include "auth/user_store.hpp"

namespace brenvika::auth {

namespace {

// Sign-in attempts per client address and account, as the sign-in screen counts them: the fifth
// attempt within the window, without a success between, locks that pair for the lock time.
constexpr std::size_t kLoginFailureLimit = 5;
constexpr std::chrono::minutes kLoginFailureWindow{15};
constexpr std::chrono::minutes kLoginLock{15};

}  // namespace

AuthFamily::AuthFamily(const Deps& deps)
    : hasher_(default_hash_parallelism()),
      signer_(deps.config.jwt_secret),
      throttle_(ThrottleRule{kLoginFailureLimit, kLoginFailureWindow, kLoginLock}),
      verification_(deps.db, deps.mailer, deps.config.public_api_url),
      auth_(
          deps.db, hasher_, signer_, throttle_, AuthSettings{},
          [&clock = deps.clock] { return clock.unix_seconds(); }, &verification_),
      // Short codes are keyed with the service's message-authentication secret (the signing
      // secret where none was given).
      reset_(deps.db, hasher_, throttle_, deps.mailer,
             CodeKey(deps.config.hmac_key.empty() ? deps.config.jwt_secret : deps.config.hmac_key)),
      google_(deps.db, signer_, deps.google, AuthSettings{}) {}

std::vector<db::Statement> AuthFamily::statements() const {
    std::vector<db::Statement> all;
    for (const auto part :
         {CompanyStore::statements(), UserStore::statements(), SessionStore::statements(),
          CredentialStore::statements(), LoginThrottle::statements()}) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace brenvika::auth
