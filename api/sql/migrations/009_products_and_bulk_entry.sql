-- The company's product dictionary, the labour rates each account remembers per product and
-- fineness, and the wizard's next-week booking of workshop entries.

CREATE TABLE product_kinds (
    id          uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    company_id  uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    name        text NOT NULL CHECK (length(name) BETWEEN 1 AND 120),
    name_key    text NOT NULL,   -- the Turkish search key of the name: duplicates compare it
    created_at  timestamptz NOT NULL DEFAULT now(),
    UNIQUE (company_id, name_key)
);

CREATE TABLE labor_rates (
    id            uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    company_id    uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    account_id    uuid NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
    product_name  text NOT NULL CHECK (length(product_name) BETWEEN 1 AND 120),  -- title case
    millesimal    numeric(6, 2) NOT NULL CHECK (millesimal > 0 AND millesimal <= 1000),
    labor_type    text NOT NULL CHECK (labor_type IN ('mm', 'cm')),
    labor_rate    integer NOT NULL CHECK (labor_rate BETWEEN 1 AND 9999),
    created_at    timestamptz NOT NULL DEFAULT now(),
    UNIQUE (account_id, product_name, millesimal)
);

ALTER TABLE transactions ADD COLUMN for_next_week boolean NOT NULL DEFAULT false;

-- The fire of a workshop entry is booked as a second transaction on the system expense account.
INSERT INTO account_type_tx_map (account_type_code, transaction_type_code)
SELECT a.code, t.code FROM account_types a, transaction_types t
WHERE a.category = 'expense' AND t.code IN ('FIRE_LOSS', 'FIRE_RECOVERY')
ON CONFLICT DO NOTHING;
