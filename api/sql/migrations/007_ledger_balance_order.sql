-- An account's running balance counts a transaction's labour children with the transaction itself,
-- whatever the order of their ids.

-- The account's balances from the company's side (negative: the account owes) over its live
-- transactions up to (`inclusive`) or before the given one. A child (labour accrual) stands
-- where its parent stands: `at_id` is the parent's id, and a parent's balance includes its children.
CREATE OR REPLACE FUNCTION ledger_balance(account uuid, at_time timestamptz, at_id uuid, inclusive boolean)
RETURNS json LANGUAGE sql STABLE AS $$
    WITH sums AS (
        SELECT p.unit, -sum(p.amount) AS balance
        FROM postings p JOIN transactions t ON t.id = p.transaction_id
        WHERE p.account_id = account AND NOT p.is_reversal AND t.deleted_at IS NULL
          AND (CASE WHEN inclusive
                    THEN (t.created_at, COALESCE(t.parent_id, t.id)) <= (at_time, at_id)
                    ELSE (t.created_at, COALESCE(t.parent_id, t.id)) < (at_time, at_id) END)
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

-- A transaction as the interface reads it; its live children when `with_children`.
CREATE OR REPLACE FUNCTION ledger_tx_json(t transactions, with_children boolean) RETURNS json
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
            ledger_balance(t.account_id, t.created_at, COALESCE(t.parent_id, t.id), true) END);
END
$$;
