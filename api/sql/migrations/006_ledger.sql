-- The ledger: accounts, transactions with their lines, and the postings every balance, statement
-- and report is summed from. Amounts are numeric; a posting is signed, debit positive.

ALTER TABLE companies ADD COLUMN time_zone text NOT NULL DEFAULT 'Europe/Istanbul';

CREATE TABLE account_types (
    code      text PRIMARY KEY,
    category  text NOT NULL CHECK (category IN ('trade', 'workshop', 'intercompany', 'expense')),
    priority  integer NOT NULL
);
INSERT INTO account_types (code, category, priority) VALUES
    ('CUSTOMER', 'trade', 10), ('WORKSHOP', 'workshop', 20), ('PARTNER', 'trade', 30),
    ('EMPLOYEE', 'trade', 40), ('BANK', 'trade', 50), ('CONSIGNMENT', 'trade', 60),
    ('BAG', 'trade', 70), ('EXPENSE', 'expense', 80), ('BRANCH', 'intercompany', 90),
    ('HEADQUARTERS', 'intercompany', 100);

CREATE TABLE transaction_types (
    id          serial PRIMARY KEY,
    code        text NOT NULL UNIQUE,
    category    text NOT NULL,
    color_key   text,
    icon        text,
    is_active   boolean NOT NULL DEFAULT true,
    sort_order  integer NOT NULL
);
INSERT INTO transaction_types (code, category, color_key, icon, sort_order) VALUES
    ('GOLD_RECEIVED', 'GOLD', 'emerald', 'arrow-down', 10),
    ('GOLD_RECEIVED_SCRAP', 'GOLD', 'green', 'recycle', 20),
    ('GOLD_RETURN_RECEIVED', 'GOLD', 'teal', 'undo', 30),
    ('GOLD_GIVEN', 'GOLD', 'red', 'arrow-up', 40),
    ('GOLD_GIVEN_SCRAP', 'GOLD', 'rose', 'recycle', 50),
    ('GOLD_RETURN_GIVEN', 'GOLD', 'orange', 'redo', 60),
    ('CASH_RECEIVED', 'CASH', 'green', 'banknote', 70),
    ('CASH_GIVEN', 'CASH', 'red', 'banknote', 80),
    ('FOREX_RECEIVED', 'FOREX', 'cyan', 'coins', 90),
    ('FOREX_GIVEN', 'FOREX', 'indigo', 'coins', 100),
    ('CASH_TO_GOLD', 'CONVERSION', 'gold', 'repeat', 110),
    ('GOLD_TO_CASH', 'CONVERSION', 'yellow', 'repeat', 120),
    ('FOREX_TO_GOLD', 'CONVERSION', 'gold', 'repeat', 130),
    ('GOLD_TO_FOREX', 'CONVERSION', 'yellow', 'repeat', 140),
    ('FOREX_TO_BASE', 'CONVERSION', 'blue', 'repeat', 150),
    ('BASE_TO_FOREX', 'CONVERSION', 'blue', 'repeat', 160),
    ('FOREX_TO_TRY', 'CONVERSION', 'blue', 'repeat', 170),
    ('TRY_TO_FOREX', 'CONVERSION', 'blue', 'repeat', 180),
    ('SPOT_BUY', 'SPOT', 'amber', 'trending-down', 190),
    ('SPOT_SELL', 'SPOT', 'amber', 'trending-up', 200),
    ('WORKSHOP_DEPOSIT', 'WORKSHOP', 'purple', 'hammer', 210),
    ('WORKSHOP_OUTPUT', 'WORKSHOP', 'purple', 'hammer', 220),
    ('FIRE_LOSS', 'WORKSHOP', 'red', 'flame', 230),
    ('FIRE_RECOVERY', 'WORKSHOP', 'green', 'flame', 240),
    ('WORKSHOP_FIRE_LOSS', 'WORKSHOP', 'red', 'flame', 250),
    ('WORKSHOP_FIRE_RECOVERY', 'WORKSHOP', 'green', 'flame', 260),
    ('INTERCOMPANY_TRANSFER_OUT', 'INTERCOMPANY', 'slate', 'building', 270),
    ('INTERCOMPANY_TRANSFER_IN', 'INTERCOMPANY', 'slate', 'building', 280),
    ('INTERCOMPANY_PROFIT_OUT', 'INTERCOMPANY', 'slate', 'building', 290),
    ('INTERCOMPANY_PROFIT_IN', 'INTERCOMPANY', 'slate', 'building', 300),
    ('INTERCOMPANY_LOSS_OUT', 'INTERCOMPANY', 'slate', 'building', 310),
    ('INTERCOMPANY_LOSS_IN', 'INTERCOMPANY', 'slate', 'building', 320),
    ('EXPENSE_ENTRY', 'EXPENSE', 'rose', 'receipt', 330),
    ('EXPENSE_GAIN', 'EXPENSE', 'teal', 'receipt', 340),
    ('SETTLEMENT', 'OTHER', 'slate', 'link', 350),
    ('LINKED', 'OTHER', 'slate', 'link', 360),
    ('CARRY_FORWARD', 'OTHER', 'slate', 'forward', 370),
    ('OPENING_BALANCE', 'OTHER', 'slate', 'flag', 380),
    ('FREEFORM', 'OTHER', 'slate', 'pencil', 390),
    ('LABOR_ACCRUAL', 'GOLD', 'gold', 'hammer', 400);

-- A company's own colour, icon and active flag of a type, over the defaults above.
CREATE TABLE transaction_type_meta (
    company_id  uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    type_id     integer NOT NULL REFERENCES transaction_types (id),
    color_key   text,
    icon        text,
    is_active   boolean,
    PRIMARY KEY (company_id, type_id)
);

-- Which transaction types an account of each type takes.
CREATE TABLE account_type_tx_map (
    account_type_code      text NOT NULL REFERENCES account_types (code),
    transaction_type_code  text NOT NULL REFERENCES transaction_types (code),
    PRIMARY KEY (account_type_code, transaction_type_code)
);
INSERT INTO account_type_tx_map
SELECT a.code, t.code FROM account_types a, transaction_types t
WHERE (a.category = 'trade' AND t.category IN ('GOLD', 'CASH', 'FOREX', 'CONVERSION', 'OTHER'))
   OR (a.category = 'workshop' AND t.category IN ('GOLD', 'CASH', 'WORKSHOP', 'OTHER'))
   OR (a.category = 'intercompany' AND t.category IN ('INTERCOMPANY', 'CASH', 'FOREX', 'OTHER'))
   OR (a.category = 'expense' AND t.category IN ('EXPENSE', 'CASH', 'FOREX'));

-- The chart of the ledger.
CREATE TABLE ledger_codes (
    code  text PRIMARY KEY,
    name  text NOT NULL
);
INSERT INTO ledger_codes (code, name) VALUES
    ('1010', 'Kasa — Altın'), ('1020', 'Kasa — TL'), ('1021', 'Kasa — USD'),
    ('1022', 'Kasa — EUR'), ('1023', 'Kasa — Diğer Döviz'), ('1210', 'Alacaklar — Altın'),
    ('1211', 'Alacaklar — TL'), ('1310', 'Atölyedeki Altın'), ('1410', 'Tahakkuk İşçilik Alacağı'),
    ('3010', 'Borçlar — Altın'), ('3011', 'Borçlar — TL'), ('6010', 'İşçilik Geliri'),
    ('6020', 'Satış Geliri'), ('6030', 'Şube Kârı'), ('6040', 'Karşılanan Zarar'),
    ('7010', 'Fire Kaybı'), ('7020', 'Diğer Giderler'), ('7030', 'Devredilen Kâr'),
    ('7040', 'Şube Zararı');

CREATE TABLE accounts (
    id           uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    company_id   uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    name         text NOT NULL CHECK (length(btrim(name)) >= 1),
    type         text NOT NULL REFERENCES account_types (code),
    phone        text,
    is_archived  boolean NOT NULL DEFAULT false,
    is_system    boolean NOT NULL DEFAULT false,
    created_at   timestamptz NOT NULL DEFAULT now(),
    updated_at   timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX accounts_company_idx ON accounts (company_id, lower(name));

-- Document numbers run per company.
CREATE TABLE document_counters (
    company_id  uuid PRIMARY KEY REFERENCES companies (id) ON DELETE CASCADE,
    last_no     bigint NOT NULL DEFAULT 0
);

CREATE TABLE transactions (
    id                                uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    company_id                        uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    type                              text NOT NULL REFERENCES transaction_types (code),
    account_id                        uuid REFERENCES accounts (id),
    document_no                       bigint,
    created_at                        timestamptz NOT NULL,
    created_by                        uuid REFERENCES users (id) ON DELETE SET NULL,
    description                       text,
    parent_id                         uuid REFERENCES transactions (id),
    parent_tx_line_id                 uuid,
    link_type                         text,
    is_accrual                        boolean NOT NULL DEFAULT false,
    linked_transaction_id             uuid REFERENCES transactions (id),
    is_instant_conversion             boolean NOT NULL DEFAULT false,
    instant_conversion_rate           numeric,
    instant_conversion_source_amount  numeric,
    instant_conversion_currency       text,
    deleted_at                        timestamptz,
    CHECK (parent_id IS NULL OR parent_id <> id)
);
CREATE INDEX transactions_company_time_idx ON transactions (company_id, created_at DESC, id)
    WHERE deleted_at IS NULL;
CREATE INDEX transactions_account_idx ON transactions (account_id, created_at)
    WHERE deleted_at IS NULL;
CREATE INDEX transactions_parent_idx ON transactions (parent_id);
CREATE UNIQUE INDEX transactions_document_no_key ON transactions (company_id, document_no)
    WHERE document_no IS NOT NULL;

CREATE TABLE transaction_lines (
    id                   uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    transaction_id       uuid NOT NULL REFERENCES transactions (id) ON DELETE CASCADE,
    line_no              integer NOT NULL,
    line_type            text NOT NULL CHECK (line_type IN ('GOLD', 'CASH', 'FOREX')),
    direction            text NOT NULL CHECK (direction IN ('IN', 'OUT')),
    weight_grams         numeric CHECK (weight_grams >= 0),
    millesimal_fineness  numeric CHECK (millesimal_fineness > 0 AND millesimal_fineness <= 1000),
    pure_gold_grams      numeric CHECK (pure_gold_grams >= 0),
    quantity             integer CHECK (quantity >= 0),
    labor_type           text CHECK (labor_type IN ('cm', 'mm')),
    labor_rate           numeric CHECK (labor_rate >= 0),
    amount_tl            numeric CHECK (amount_tl >= 0),
    forex_currency       text CHECK (forex_currency ~ '^[A-Z]{3}$'),
    amount_forex         numeric CHECK (amount_forex >= 0),
    forex_rate           numeric CHECK (forex_rate >= 0),
    product_name         text,
    description          text,
    UNIQUE (transaction_id, line_no)
);
ALTER TABLE transactions ADD FOREIGN KEY (parent_tx_line_id) REFERENCES transaction_lines (id);

-- One posting per side of a line; a deletion adds the negated postings (is_reversal).
CREATE TABLE postings (
    id              bigserial PRIMARY KEY,
    company_id      uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    transaction_id  uuid NOT NULL REFERENCES transactions (id) ON DELETE CASCADE,
    line_id         uuid NOT NULL REFERENCES transaction_lines (id) ON DELETE CASCADE,
    ledger_code     text NOT NULL REFERENCES ledger_codes (code),
    account_id      uuid REFERENCES accounts (id),
    unit            text NOT NULL,   -- GOLD_HAS or a currency code
    amount          numeric NOT NULL,
    is_reversal     boolean NOT NULL DEFAULT false,
    posted_at       timestamptz NOT NULL
);
CREATE INDEX postings_transaction_idx ON postings (transaction_id);
CREATE INDEX postings_account_idx ON postings (account_id, unit) WHERE account_id IS NOT NULL;
CREATE INDEX postings_company_code_idx ON postings (company_id, ledger_code, unit);

-- The postings of one transaction's lines, derived from the lines and the account: the vault side
-- (none for a labour accrual, whose counterpart is labour income) and the counter side: the
-- account's receivable or payable, the workshop's gold, or the income and expense codes.
CREATE FUNCTION ledger_post(tx uuid) RETURNS void LANGUAGE sql AS $$
    WITH l AS (
        SELECT t.company_id, t.id AS transaction_id, l.id AS line_id, t.type, t.account_id,
               t.created_at, at.category, l.line_type, l.direction,
               CASE l.direction WHEN 'IN' THEN 1 ELSE -1 END AS sign,
               CASE l.line_type WHEN 'GOLD' THEN 'GOLD_HAS' WHEN 'CASH' THEN c.base_currency
                                ELSE l.forex_currency END AS unit,
               CASE l.line_type
                   WHEN 'GOLD' THEN COALESCE(l.pure_gold_grams,
                                             l.weight_grams * l.millesimal_fineness / 1000,
                                             l.weight_grams, 0)
                   WHEN 'CASH' THEN COALESCE(l.amount_tl, 0)
                   ELSE COALESCE(l.amount_forex, 0) END AS qty,
               CASE l.line_type WHEN 'GOLD' THEN '1010' WHEN 'CASH' THEN '1020'
                   ELSE CASE l.forex_currency WHEN 'USD' THEN '1021' WHEN 'EUR' THEN '1022'
                                              ELSE '1023' END END AS vault_code
        FROM transactions t
        JOIN transaction_lines l ON l.transaction_id = t.id
        JOIN companies c ON c.id = t.company_id
        LEFT JOIN accounts a ON a.id = t.account_id
        LEFT JOIN account_types at ON at.code = a.type
        WHERE t.id = tx
    ), sides AS (
        SELECT *,
               CASE WHEN type = 'LABOR_ACCRUAL' THEN '6010' ELSE vault_code END AS first_code,
               CASE
                   WHEN type IN ('FIRE_LOSS', 'FIRE_RECOVERY', 'WORKSHOP_FIRE_LOSS',
                                 'WORKSHOP_FIRE_RECOVERY') THEN '7010'
                   WHEN type IN ('EXPENSE_ENTRY', 'EXPENSE_GAIN') THEN '7020'
                   WHEN type = 'INTERCOMPANY_PROFIT_IN' THEN '6030'
                   WHEN type = 'INTERCOMPANY_PROFIT_OUT' THEN '7030'
                   WHEN type = 'INTERCOMPANY_LOSS_IN' THEN '6040'
                   WHEN type = 'INTERCOMPANY_LOSS_OUT' THEN '7040'
                   WHEN account_id IS NULL AND type IN ('CARRY_FORWARD', 'OPENING_BALANCE')
                       THEN '7030'
                   WHEN account_id IS NULL THEN '6020'
                   WHEN type = 'LABOR_ACCRUAL' THEN CASE direction WHEN 'OUT' THEN '1410'
                                                                   ELSE '3010' END
                   WHEN category = 'workshop' AND line_type = 'GOLD' THEN '1310'
                   WHEN line_type = 'GOLD' THEN CASE direction WHEN 'OUT' THEN '1210'
                                                               ELSE '3010' END
                   ELSE CASE direction WHEN 'OUT' THEN '1211' ELSE '3011' END
               END AS counter_code
        FROM l
    )
    INSERT INTO postings (company_id, transaction_id, line_id, ledger_code, account_id, unit,
                          amount, posted_at)
    SELECT company_id, transaction_id, line_id, first_code, NULL, unit, sign * qty, created_at
    FROM sides
    UNION ALL
    SELECT company_id, transaction_id, line_id, counter_code,
           CASE WHEN counter_code IN ('1210', '1211', '1310', '1410', '3010', '3011')
                THEN account_id END,
           unit, -sign * qty, created_at
    FROM sides
$$;

-- The account's balances from the company's side (negative: the account owes) over its live
-- transactions up to (`inclusive`) or before the given one.
CREATE FUNCTION ledger_balance(account uuid, at_time timestamptz, at_id uuid, inclusive boolean)
RETURNS json LANGUAGE sql STABLE AS $$
    WITH sums AS (
        SELECT p.unit, -sum(p.amount) AS balance
        FROM postings p JOIN transactions t ON t.id = p.transaction_id
        WHERE p.account_id = account AND NOT p.is_reversal AND t.deleted_at IS NULL
          AND (CASE WHEN inclusive THEN (t.created_at, t.id) <= (at_time, at_id)
                    ELSE (t.created_at, t.id) < (at_time, at_id) END)
        GROUP BY p.unit
    ), base AS (
        SELECT c.base_currency FROM accounts a JOIN companies c ON c.id = a.company_id
        WHERE a.id = account
    )
    SELECT json_build_object(
        'gold_grams', COALESCE((SELECT balance FROM sums WHERE unit = 'GOLD_HAS'), 0),
        'cash_tl', COALESCE((SELECT balance FROM sums, base WHERE unit = base_currency), 0),
        'cash_by_forex', COALESCE((SELECT json_object_agg(unit, balance ORDER BY unit)
                                   FROM sums, base
                                   WHERE unit <> 'GOLD_HAS' AND unit <> base_currency),
                                  '{}'::json),
        'cash_usd', COALESCE((SELECT balance FROM sums, base
                              WHERE unit = 'USD' AND base_currency <> 'USD'), 0),
        'cash_eur', COALESCE((SELECT balance FROM sums, base
                              WHERE unit = 'EUR' AND base_currency <> 'EUR'), 0))
$$;

CREATE FUNCTION ledger_line_json(l transaction_lines) RETURNS json LANGUAGE sql STABLE AS $$
    SELECT json_strip_nulls(json_build_object(
        'id', l.id, 'line_type', l.line_type, 'direction', l.direction,
        'weight_grams', l.weight_grams, 'millesimal_fineness', l.millesimal_fineness,
        'pure_gold_grams', l.pure_gold_grams, 'quantity', l.quantity,
        'labor_type', l.labor_type, 'labor_rate', l.labor_rate, 'amount_tl', l.amount_tl,
        'forex_currency', l.forex_currency, 'amount_forex', l.amount_forex,
        'forex_rate', l.forex_rate, 'product_name', l.product_name,
        'description', l.description))
$$;

-- A transaction as the interface reads it; its live children when `with_children`.
CREATE FUNCTION ledger_tx_json(t transactions, with_children boolean) RETURNS json
LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN json_build_object(
        'id', t.id, 'type', t.type, 'account_id', t.account_id,
        'account_name', (SELECT name FROM accounts WHERE id = t.account_id),
        'account_type', (SELECT type FROM accounts WHERE id = t.account_id),
        'document_no', t.document_no,
        'created_at', to_char(t.created_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'),
        'description', t.description, 'parent_id', t.parent_id,
        'parent_tx_line_id', t.parent_tx_line_id, 'link_type', t.link_type,
        'is_accrual', t.is_accrual, 'linked_transaction_id', t.linked_transaction_id,
        'is_instant_conversion', t.is_instant_conversion,
        'instant_conversion_rate', t.instant_conversion_rate,
        'instant_conversion_source_amount', t.instant_conversion_source_amount,
        'instant_conversion_currency', t.instant_conversion_currency,
        'lines', COALESCE((SELECT json_agg(ledger_line_json(l) ORDER BY l.line_no)
                           FROM transaction_lines l WHERE l.transaction_id = t.id), '[]'::json),
        'children', CASE WHEN with_children THEN
            COALESCE((SELECT json_agg(ledger_tx_json(c, false) ORDER BY c.created_at, c.id)
                      FROM transactions c WHERE c.parent_id = t.id AND c.deleted_at IS NULL),
                     '[]'::json) ELSE '[]'::json END,
        'balance_after', CASE WHEN t.account_id IS NOT NULL THEN
            ledger_balance(t.account_id, t.created_at, t.id, true) END);
END
$$;
