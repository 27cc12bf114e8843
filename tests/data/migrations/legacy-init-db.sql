-- Kept as it was: the schema script that every road applied before numbered migrations. A
-- database it made is taken over as migration 001_initial, never run again.

-- Schema of brenvika-api.
--
-- Run once by psql when a cluster is created, and again by the service at every start, so every
-- statement must be safe to repeat: create with IF NOT EXISTS, add columns with
-- ADD COLUMN IF NOT EXISTS. One transaction: a failure leaves the database as it was.
--
-- Conventions for every family's tables:
--   * ids are uuid (gen_random_uuid); every business row carries company_id;
--   * money, weights, fineness and rates are numeric (exact decimals), never float/real;
--   * times are timestamptz; texts are text with CHECKs where the service relies on a form.

SET client_min_messages = warning;

BEGIN;

CREATE TABLE IF NOT EXISTS schema_version (
    version     integer PRIMARY KEY,
    applied_at  timestamptz NOT NULL DEFAULT now()
);

-- A company is a tenant. A branch (sub-company) is a company whose parent is its main company.
CREATE TABLE IF NOT EXISTS companies (
    id                 uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    parent_company_id  uuid REFERENCES companies (id) ON DELETE RESTRICT,
    name               text NOT NULL CHECK (length(btrim(name)) >= 2),
    base_currency      text NOT NULL DEFAULT 'TRY' CHECK (base_currency ~ '^[A-Z]{3}$'),
    is_archived        boolean NOT NULL DEFAULT false,
    created_at         timestamptz NOT NULL DEFAULT now(),
    updated_at         timestamptz NOT NULL DEFAULT now(),
    CHECK (parent_company_id IS NULL OR parent_company_id <> id)
);
CREATE INDEX IF NOT EXISTS companies_parent_idx ON companies (parent_company_id);

-- Sign-in names and e-mail addresses are unique across the whole service (sign-in names no
-- company) and stored lower-cased.
CREATE TABLE IF NOT EXISTS users (
    id              uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    company_id      uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    username        text NOT NULL CHECK (username ~ '^[a-z0-9]{3,32}$'),
    email           text CHECK (email IS NULL OR email = lower(email)),
    name            text NOT NULL CHECK (length(btrim(name)) >= 1),
    role            text NOT NULL CHECK (role IN ('OWNER', 'VIEWER', 'CRAFTSMAN')),
    password_hash   text,              -- Argon2id, libsodium's encoded form; NULL: no password
    email_verified  boolean NOT NULL DEFAULT false,
    is_active       boolean NOT NULL DEFAULT true,
    last_login_at   timestamptz,
    created_at      timestamptz NOT NULL DEFAULT now(),
    updated_at      timestamptz NOT NULL DEFAULT now()
);
CREATE UNIQUE INDEX IF NOT EXISTS users_username_key ON users (username);
CREATE UNIQUE INDEX IF NOT EXISTS users_email_key ON users (email) WHERE email IS NOT NULL;
CREATE INDEX IF NOT EXISTS users_company_idx ON users (company_id);

-- One row per issued access token; signing out revokes it.
CREATE TABLE IF NOT EXISTS sessions (
    id               uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id          uuid NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    created_at       timestamptz NOT NULL DEFAULT now(),
    expires_at       timestamptz NOT NULL,
    revoked_at       timestamptz,
    client_platform  text,
    remote_addr      text,
    CHECK (expires_at > created_at)
);
CREATE INDEX IF NOT EXISTS sessions_user_idx ON sessions (user_id);

-- The Google account a user signs in with (the provider's stable subject id).
ALTER TABLE users ADD COLUMN IF NOT EXISTS google_subject text;
CREATE UNIQUE INDEX IF NOT EXISTS users_google_subject_key ON users (google_subject)
    WHERE google_subject IS NOT NULL;

-- E-mailed password-reset codes. A request is recorded for every address asked for, known or
-- not, so that attempts at guessing behave alike for both; only a known address is sent a code
-- (code_hash NULL: nothing was sent). A newer request retires the older ones.
CREATE TABLE IF NOT EXISTS password_reset_codes (
    id           uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    email        text NOT NULL,
    user_id      uuid REFERENCES users (id) ON DELETE CASCADE,
    code_hash    text,              -- HMAC-SHA256 of the six digits, hexadecimal
    attempts     integer NOT NULL DEFAULT 0 CHECK (attempts >= 0),
    expires_at   timestamptz NOT NULL,
    consumed_at  timestamptz,
    created_at   timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS password_reset_codes_email_idx
    ON password_reset_codes (email, created_at DESC);

-- One password change each: from a reset link, a verified code or a recovery code.
CREATE TABLE IF NOT EXISTS password_reset_tokens (
    id          uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id     uuid NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    token_hash  text NOT NULL UNIQUE,  -- SHA-256 of the token, hexadecimal
    expires_at  timestamptz NOT NULL,
    used_at     timestamptz,
    created_at  timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS password_reset_tokens_user_idx ON password_reset_tokens (user_id);

-- Recovery codes of installations without e-mail; each opens one password reset.
CREATE TABLE IF NOT EXISTS recovery_codes (
    id          uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id     uuid NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    code_hash   text NOT NULL,     -- HMAC-SHA256 of the code without its hyphen, hexadecimal
    used_at     timestamptz,
    created_at  timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS recovery_codes_user_idx ON recovery_codes (user_id);

-- Links that confirm a user's e-mail address.
CREATE TABLE IF NOT EXISTS email_verifications (
    id          uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    user_id     uuid NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    email       text NOT NULL,
    token_hash  text NOT NULL UNIQUE,  -- SHA-256 of the token, hexadecimal
    expires_at  timestamptz NOT NULL,
    used_at     timestamptz,
    created_at  timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX IF NOT EXISTS email_verifications_user_idx ON email_verifications (user_id);

INSERT INTO schema_version (version) VALUES (1) ON CONFLICT (version) DO NOTHING;
INSERT INTO schema_version (version) VALUES (2) ON CONFLICT (version) DO NOTHING;

COMMIT;
