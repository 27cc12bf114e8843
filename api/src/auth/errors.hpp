/*
 * Declares one factory function per sign-in error, so that choosing a function settles status,
 * code and message together and call sites cannot mix them up.
 */
#pragma once
// The error codes of the sign-in family (the generic ones are in http/error.hpp).

#include "http/error.hpp"

namespace brenvika::auth::errors {

using http::ApiError;

ApiError token_expired();
ApiError token_invalid();
ApiError invalid_credentials();
// The only one that takes an argument: the remaining wait in seconds, which becomes the
// Retry-After header. Pass seconds, not minutes or milliseconds.
ApiError too_many_attempts(long retry_after_seconds);
ApiError username_taken();
ApiError email_taken();
ApiError invalid_username();
ApiError unsupported_base_currency();
ApiError password_too_weak();
ApiError setup_already_completed();
ApiError reset_code_invalid();
ApiError reset_code_exhausted();
ApiError reset_token_invalid();
ApiError reset_token_used();
ApiError reset_token_expired();
ApiError password_reset_unavailable();
ApiError recovery_code_invalid();
ApiError mail_unavailable();
ApiError mail_send_failed();
ApiError verification_link_invalid();
ApiError verification_link_expired();
ApiError google_not_configured();
ApiError google_invalid_token();
ApiError google_unavailable();
ApiError google_email_not_verified();
ApiError google_not_registered();
ApiError google_already_registered();
ApiError social_link_email_unverified();

}  // namespace brenvika::auth::errors
