-- The vault's balance sheet and flows read sums of the postings instead of the postings: one row
-- per ledger code, account and unit for the balances, one row per local day, transaction type and
-- unit for the flows. The database keeps them, whatever statement writes postings or moves a
-- transaction in time; a reversal subtracts what its original added.

CREATE TABLE vault_balance_sums (
    company_id   uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    ledger_code  text NOT NULL,
    account_id   uuid,
    unit         text NOT NULL,
    accrual      boolean NOT NULL,  -- a labour accrual's posting
    amount       numeric NOT NULL,
    UNIQUE NULLS NOT DISTINCT (company_id, ledger_code, account_id, unit, accrual)
);

-- `kind`: 'vault' for the vault codes (1010–1023), 'labor' for labour income (6010); in and out
-- as the original postings moved (positive in, negative out), on the company-zone day of the
-- transaction.
CREATE TABLE vault_flow_sums (
    company_id  uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    day         date NOT NULL,
    type        text NOT NULL,
    unit        text NOT NULL,
    kind        text NOT NULL CHECK (kind IN ('vault', 'labor')),
    amount_in   numeric NOT NULL,
    amount_out  numeric NOT NULL,
    PRIMARY KEY (company_id, day, type, unit, kind)
);

-- What a posting adds to the flows' in and out: a reversal (the negated original) takes back
-- what its original added.
CREATE FUNCTION vault_flow_in(amount numeric, is_reversal boolean) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN (amount > 0) <> is_reversal THEN amount ELSE 0 END
$$;
CREATE FUNCTION vault_flow_out(amount numeric, is_reversal boolean) RETURNS numeric
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN (amount > 0) <> is_reversal THEN 0 ELSE -amount END
$$;

CREATE FUNCTION vault_postings_added() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO vault_balance_sums AS s (company_id, ledger_code, account_id, unit, accrual, amount)
    SELECT n.company_id, n.ledger_code, n.account_id, n.unit, t.type = 'LABOR_ACCRUAL',
           sum(n.amount)
    FROM new_postings n JOIN transactions t ON t.id = n.transaction_id
    GROUP BY 1, 2, 3, 4, 5
    ON CONFLICT (company_id, ledger_code, account_id, unit, accrual) DO UPDATE
        SET amount = s.amount + EXCLUDED.amount;
    INSERT INTO vault_flow_sums AS s (company_id, day, type, unit, kind, amount_in, amount_out)
    SELECT n.company_id, (t.created_at AT TIME ZONE c.time_zone)::date, t.type, n.unit,
           CASE WHEN n.ledger_code = '6010' THEN 'labor' ELSE 'vault' END,
           sum(vault_flow_in(n.amount, n.is_reversal)), sum(vault_flow_out(n.amount, n.is_reversal))
    FROM new_postings n JOIN transactions t ON t.id = n.transaction_id
    JOIN companies c ON c.id = n.company_id
    WHERE n.ledger_code IN ('1010', '1020', '1021', '1022', '1023', '6010')
    GROUP BY 1, 2, 3, 4, 5
    ON CONFLICT (company_id, day, type, unit, kind) DO UPDATE
        SET amount_in = s.amount_in + EXCLUDED.amount_in,
            amount_out = s.amount_out + EXCLUDED.amount_out;
    RETURN NULL;
END
$$;
CREATE TRIGGER postings_vault_sums AFTER INSERT ON postings
    REFERENCING NEW TABLE AS new_postings
    FOR EACH STATEMENT EXECUTE FUNCTION vault_postings_added();

-- A transaction moved in time moves its postings' flows: taken off the old day, added to the new.
CREATE FUNCTION vault_transactions_moved() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO vault_flow_sums AS s (company_id, day, type, unit, kind, amount_in, amount_out)
    SELECT p.company_id, (m.at AT TIME ZONE c.time_zone)::date, m.type, p.unit,
           CASE WHEN p.ledger_code = '6010' THEN 'labor' ELSE 'vault' END,
           sum(m.weight * vault_flow_in(p.amount, p.is_reversal)),
           sum(m.weight * vault_flow_out(p.amount, p.is_reversal))
    FROM (SELECT o.id, o.created_at AS at, o.type, -1 AS weight
          FROM old_rows o JOIN new_rows n ON n.id = o.id
          WHERE o.created_at IS DISTINCT FROM n.created_at
          UNION ALL
          SELECT n.id, n.created_at, n.type, 1
          FROM old_rows o JOIN new_rows n ON n.id = o.id
          WHERE o.created_at IS DISTINCT FROM n.created_at) m
    JOIN postings p ON p.transaction_id = m.id
    JOIN companies c ON c.id = p.company_id
    WHERE p.ledger_code IN ('1010', '1020', '1021', '1022', '1023', '6010')
    GROUP BY 1, 2, 3, 4, 5
    ON CONFLICT (company_id, day, type, unit, kind) DO UPDATE
        SET amount_in = s.amount_in + EXCLUDED.amount_in,
            amount_out = s.amount_out + EXCLUDED.amount_out;
    RETURN NULL;
END
$$;
CREATE TRIGGER transactions_vault_moved AFTER UPDATE ON transactions
    REFERENCING OLD TABLE AS old_rows NEW TABLE AS new_rows
    FOR EACH STATEMENT EXECUTE FUNCTION vault_transactions_moved();

-- A company's sums counted again from its postings: when it changes its zone, for the postings
-- written before these tables, and after a bulk load that posts with the trigger disabled.
CREATE FUNCTION vault_count_sums(company uuid) RETURNS void LANGUAGE sql AS $$
    DELETE FROM vault_balance_sums WHERE company_id = company;
    INSERT INTO vault_balance_sums (company_id, ledger_code, account_id, unit, accrual, amount)
    SELECT p.company_id, p.ledger_code, p.account_id, p.unit, t.type = 'LABOR_ACCRUAL',
           sum(p.amount)
    FROM postings p JOIN transactions t ON t.id = p.transaction_id
    WHERE p.company_id = company
    GROUP BY 1, 2, 3, 4, 5;
    DELETE FROM vault_flow_sums WHERE company_id = company;
    INSERT INTO vault_flow_sums (company_id, day, type, unit, kind, amount_in, amount_out)
    SELECT p.company_id, (t.created_at AT TIME ZONE c.time_zone)::date, t.type, p.unit,
           CASE WHEN p.ledger_code = '6010' THEN 'labor' ELSE 'vault' END,
           sum(vault_flow_in(p.amount, p.is_reversal)), sum(vault_flow_out(p.amount, p.is_reversal))
    FROM postings p JOIN transactions t ON t.id = p.transaction_id
    JOIN companies c ON c.id = p.company_id
    WHERE p.company_id = company
      AND p.ledger_code IN ('1010', '1020', '1021', '1022', '1023', '6010')
    GROUP BY 1, 2, 3, 4, 5;
$$;

CREATE FUNCTION vault_zone_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM vault_count_sums(NEW.id);
    RETURN NULL;
END
$$;
CREATE TRIGGER companies_vault_zone AFTER UPDATE OF time_zone ON companies
    FOR EACH ROW WHEN (OLD.time_zone IS DISTINCT FROM NEW.time_zone)
    EXECUTE FUNCTION vault_zone_changed();

SELECT vault_count_sums(id) FROM companies;
