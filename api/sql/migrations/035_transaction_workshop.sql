-- A transaction carries the workshop whose account it is on: the workshop that lists the account
-- among its linked accounts, the one whose own (first) account it is before the others. PL/pgSQL,
-- so that its plan is made once per session: a record list calls it once per row.
CREATE FUNCTION ledger_tx_workshop(company uuid, account uuid) RETURNS uuid
LANGUAGE plpgsql STABLE AS $$
BEGIN
    IF account IS NULL THEN
        RETURN NULL;
    END IF;
    RETURN (SELECT w.id FROM workshops w
            WHERE w.company_id = company AND account = ANY(w.linked_account_ids)
            ORDER BY w.linked_account_ids[1] = account DESC, w.is_active DESC, w.created_at, w.id
            LIMIT 1);
END
$$;

CREATE OR REPLACE FUNCTION ledger_tx_json(t transactions, with_children boolean, balance json) RETURNS json
LANGUAGE plpgsql STABLE AS $$
BEGIN
    RETURN json_build_object(
        'id', t.id, 'type', t.type, 'account_id', t.account_id,
        'account_name', (SELECT name FROM accounts WHERE id = t.account_id),
        'account_type', (SELECT type FROM accounts WHERE id = t.account_id),
        'workshop_id', ledger_tx_workshop(t.company_id, t.account_id),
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
