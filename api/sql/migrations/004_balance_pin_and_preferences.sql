-- The company's balance PIN with its failure count, the e-mailed codes and single-use tickets of
-- its reset, and each user's interface preferences.

ALTER TABLE companies
    ADD COLUMN balance_pin_hash         text,  -- Argon2id, libsodium's encoded form
    ADD COLUMN balance_pin_failures     integer NOT NULL DEFAULT 0 CHECK (balance_pin_failures >= 0),
    ADD COLUMN balance_pin_locked_until timestamptz;

-- A newer request retires the older ones (used_at set).
CREATE TABLE balance_pin_reset_codes (
    id          uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    company_id  uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    user_id     uuid NOT NULL REFERENCES users (id) ON DELETE CASCADE,
    code_hash   text NOT NULL,  -- HMAC-SHA256 of the six digits, hexadecimal
    attempts    integer NOT NULL DEFAULT 0 CHECK (attempts >= 0),
    created_at  timestamptz NOT NULL,
    expires_at  timestamptz NOT NULL,
    used_at     timestamptz
);
CREATE INDEX balance_pin_reset_codes_company_idx ON balance_pin_reset_codes (company_id, created_at);

CREATE TABLE balance_pin_reset_tickets (
    id           uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    company_id   uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    ticket_hash  text NOT NULL UNIQUE,  -- SHA-256 of the ticket, hexadecimal
    expires_at   timestamptz NOT NULL,
    used_at      timestamptz
);

CREATE TABLE user_preferences (
    user_id      uuid PRIMARY KEY REFERENCES users (id) ON DELETE CASCADE,
    preferences  jsonb NOT NULL DEFAULT '{}'::jsonb CHECK (jsonb_typeof(preferences) = 'object'),
    updated_at   timestamptz NOT NULL DEFAULT now()
);
