-- The account record the form writes, and the dated notes of an account.

ALTER TABLE accounts
    ADD COLUMN code                      text,
    ADD COLUMN address                   text,
    ADD COLUMN region_code               text,
    ADD COLUMN notes                     text CHECK (char_length(notes) <= 1000),
    ADD COLUMN linked_partner_company_id uuid REFERENCES companies (id) ON DELETE SET NULL,
    ADD COLUMN notifications_muted       boolean NOT NULL DEFAULT false,
    ADD COLUMN risk_exempt               boolean NOT NULL DEFAULT false,
    ADD COLUMN risk_term_days            integer CHECK (risk_term_days BETWEEN 0 AND 365);

CREATE TABLE account_notes (
    id          uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    account_id  uuid NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    body        text NOT NULL CHECK (char_length(body) BETWEEN 1 AND 2000),
    created_by  uuid REFERENCES users (id) ON DELETE SET NULL,
    created_at  timestamptz NOT NULL DEFAULT clock_timestamp(),
    updated_at  timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE INDEX account_notes_account_idx ON account_notes (account_id, created_at DESC, id);

-- Whether other companies may find this one to link an account to it.
ALTER TABLE companies ADD COLUMN discoverable boolean NOT NULL DEFAULT false;

-- One account per partner company.
CREATE UNIQUE INDEX accounts_partner_idx ON accounts (company_id, linked_partner_company_id)
    WHERE linked_partner_company_id IS NOT NULL;
