-- A running balance is a range of one account's postings in transaction order, read from one index
-- without visiting the transactions: each posting carries its transaction's place in that order
-- (the time, and the parent's id for a labour child, so that children stand with their parent).
-- A reversal takes the same place as the posting it negates, so the plain sum of all postings up
-- to a place equals the sum over the live transactions alone.

ALTER TABLE postings ADD COLUMN tx_at timestamptz, ADD COLUMN tx_key uuid;
UPDATE postings p SET tx_at = t.created_at, tx_key = COALESCE(t.parent_id, t.id)
FROM transactions t WHERE t.id = p.transaction_id;
ALTER TABLE postings ALTER COLUMN tx_at SET NOT NULL, ALTER COLUMN tx_key SET NOT NULL;

-- Every writer of postings gets the place from the transaction, whatever statement it uses.
CREATE FUNCTION ledger_posting_place() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    SELECT t.created_at, COALESCE(t.parent_id, t.id) INTO NEW.tx_at, NEW.tx_key
    FROM transactions t WHERE t.id = NEW.transaction_id;
    RETURN NEW;
END
$$;
CREATE TRIGGER postings_place BEFORE INSERT OR UPDATE OF transaction_id ON postings
    FOR EACH ROW EXECUTE FUNCTION ledger_posting_place();

-- A transaction moved in time or under another parent moves its postings.
CREATE FUNCTION ledger_transaction_moved() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    UPDATE postings SET tx_at = NEW.created_at, tx_key = COALESCE(NEW.parent_id, NEW.id)
    WHERE transaction_id = NEW.id;
    RETURN NULL;
END
$$;
CREATE TRIGGER transactions_moved AFTER UPDATE OF created_at, parent_id ON transactions
    FOR EACH ROW
    WHEN (OLD.created_at IS DISTINCT FROM NEW.created_at OR OLD.parent_id IS DISTINCT FROM NEW.parent_id)
    EXECUTE FUNCTION ledger_transaction_moved();

DROP INDEX postings_account_idx;
CREATE INDEX postings_account_place_idx ON postings (account_id, tx_at, tx_key)
    INCLUDE (unit, amount) WHERE account_id IS NOT NULL;

-- The balances shown for an account from its sums per unit (negative: the account owes).
CREATE FUNCTION ledger_balance_json(sums jsonb, base_currency text) RETURNS json
LANGUAGE sql IMMUTABLE AS $$
    SELECT json_build_object(
        'gold_grams', COALESCE((sums ->> 'GOLD_HAS')::numeric, 0),
        'cash_tl', COALESCE((sums ->> base_currency)::numeric, 0),
        'cash_by_forex', COALESCE((SELECT json_object_agg(key, value::numeric ORDER BY key)
                                   FROM jsonb_each_text(sums)
                                   WHERE key <> 'GOLD_HAS' AND key <> base_currency),
                                  '{}'::json),
        'cash_usd', CASE WHEN base_currency <> 'USD' THEN COALESCE((sums ->> 'USD')::numeric, 0)
                         ELSE 0 END,
        'cash_eur', CASE WHEN base_currency <> 'EUR' THEN COALESCE((sums ->> 'EUR')::numeric, 0)
                         ELSE 0 END)
$$;

-- The account's balances up to (`inclusive`) or before the place (`at_time`, `at_id`); `at_id` is
-- a parent's id for a child.
CREATE OR REPLACE FUNCTION ledger_balance(account uuid, at_time timestamptz, at_id uuid, inclusive boolean)
RETURNS json LANGUAGE sql STABLE AS $$
    SELECT ledger_balance_json(
        (SELECT COALESCE(jsonb_object_agg(unit, balance), '{}'::jsonb)
         FROM (SELECT p.unit, -sum(p.amount) AS balance FROM postings p
               WHERE p.account_id = account AND (p.tx_at, p.tx_key) <= (at_time, at_id)
                 AND (inclusive OR (p.tx_at, p.tx_key) <> (at_time, at_id))
               GROUP BY p.unit) s),
        (SELECT c.base_currency FROM accounts a JOIN companies c ON c.id = a.company_id
         WHERE a.id = account))
$$;

-- A transaction as the interface reads it, with `balance` as its balance after; its live children
-- when `with_children`, each with the same balance when it stands at the same place.
CREATE FUNCTION ledger_tx_json(t transactions, with_children boolean, balance json) RETURNS json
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
            COALESCE((SELECT json_agg(ledger_tx_json(c, false,
                         CASE WHEN c.account_id IS NOT DISTINCT FROM t.account_id
                                   AND c.created_at = t.created_at THEN balance
                              WHEN c.account_id IS NOT NULL THEN
                                  ledger_balance(c.account_id, c.created_at, t.id, true) END)
                         ORDER BY c.created_at, c.id)
                      FROM transactions c WHERE c.parent_id = t.id AND c.deleted_at IS NULL),
                     '[]'::json) ELSE '[]'::json END,
        'balance_after', balance);
END
$$;

CREATE OR REPLACE FUNCTION ledger_tx_json(t transactions, with_children boolean) RETURNS json
LANGUAGE sql STABLE AS $$
    SELECT ledger_tx_json(t, with_children,
        CASE WHEN t.account_id IS NOT NULL THEN
            ledger_balance(t.account_id, t.created_at, COALESCE(t.parent_id, t.id), true) END)
$$;
