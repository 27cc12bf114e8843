-- The posting function refreshes the facts itself: a statement trigger on postings cost more than
-- the posting (a seeded company of 200,000 transactions took minutes). Reversals need none: the
-- deletion's update of the transactions refreshes them. Both functions are PL/pgSQL so that their
-- plans are made once per session, not once per call. A fact leaving its month sum finds the sum
-- through the sums' key, as one arriving does (the account type may be null).

DROP TRIGGER postings_gold ON postings;
DROP FUNCTION ledger_gold_posted();

CREATE OR REPLACE FUNCTION ledger_gold_refresh(tx uuid) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM ledger_gold_facts WHERE transaction_id = tx;
    INSERT INTO ledger_gold_facts
    SELECT t.id, t.company_id, t.created_at,
           date_trunc('month', t.created_at AT TIME ZONE 'UTC') AT TIME ZONE 'UTC',
           a.type, t.type, t.is_accrual,
           EXISTS (SELECT 1 FROM transactions lc WHERE lc.parent_id = t.id
                   AND lc.type = 'LABOR_ACCRUAL' AND lc.deleted_at IS NULL),
           COALESCE(array_agg(DISTINCT g.millesimal_fineness ORDER BY g.millesimal_fineness)
                        FILTER (WHERE g.millesimal_fineness IS NOT NULL), '{}'),
           COALESCE(sum(g.gross) FILTER (WHERE g.direction = 'IN'), 0),
           COALESCE(sum(g.fine) FILTER (WHERE g.direction = 'IN'), 0),
           COALESCE(sum(g.labor) FILTER (WHERE g.direction = 'IN'), 0),
           (count(*) FILTER (WHERE g.direction = 'IN') > 0)::integer,
           COALESCE(sum(g.gross) FILTER (WHERE g.direction = 'OUT'), 0),
           COALESCE(sum(g.fine) FILTER (WHERE g.direction = 'OUT'), 0),
           COALESCE(sum(g.labor) FILTER (WHERE g.direction = 'OUT'), 0),
           (count(*) FILTER (WHERE g.direction = 'OUT') > 0)::integer
    FROM transactions t
    LEFT JOIN accounts a ON a.id = t.account_id
    LEFT JOIN LATERAL (
        SELECT l.direction, l.millesimal_fineness,
               COALESCE(l.weight_grams, 0) AS gross,
               COALESCE(l.pure_gold_grams, l.weight_grams * l.millesimal_fineness / 1000,
                        l.weight_grams, 0) AS fine,
               COALESCE((SELECT sum(COALESCE(cl.pure_gold_grams, 0))
                         FROM transactions c JOIN transaction_lines cl ON cl.transaction_id = c.id
                         WHERE c.parent_tx_line_id = l.id AND c.type = 'LABOR_ACCRUAL'
                           AND c.deleted_at IS NULL), 0) AS labor
        FROM transaction_lines l WHERE l.transaction_id = t.id AND l.line_type = 'GOLD'
    ) g ON true
    WHERE t.id = tx AND t.deleted_at IS NULL
    GROUP BY t.id, a.type;
END
$$;

-- The postings of one transaction's lines (as before), then the facts of the transaction and of
-- the parent whose labour it is.
CREATE OR REPLACE FUNCTION ledger_post(tx uuid) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    company uuid;
    parent uuid;
BEGIN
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
    FROM sides;
    SELECT company_id, parent_id INTO company, parent FROM transactions WHERE id = tx;
    PERFORM ledger_gold_lock(company);
    PERFORM ledger_gold_refresh(tx);
    IF parent IS NOT NULL THEN
        PERFORM ledger_gold_refresh(parent);
    END IF;
END
$$;

CREATE OR REPLACE FUNCTION ledger_gold_months_follow() RETURNS trigger LANGUAGE plpgsql AS $$
DECLARE
    f ledger_gold_facts := CASE TG_OP WHEN 'INSERT' THEN NEW ELSE OLD END;
    sign integer := CASE TG_OP WHEN 'INSERT' THEN 1 ELSE -1 END;
    emptied tid;
BEGIN
    INSERT INTO ledger_gold_months AS m
    VALUES (f.company_id, f.month, f.account_type, f.type, f.is_accrual, f.has_labor,
            f.finenesses, sign, sign * f.in_gross, sign * f.in_fine, sign * f.in_labor,
            sign * f.in_count, sign * f.out_gross, sign * f.out_fine, sign * f.out_labor,
            sign * f.out_count)
    ON CONFLICT ON CONSTRAINT ledger_gold_months_key DO UPDATE SET
        facts = m.facts + EXCLUDED.facts,
        in_gross = m.in_gross + EXCLUDED.in_gross, in_fine = m.in_fine + EXCLUDED.in_fine,
        in_labor = m.in_labor + EXCLUDED.in_labor, in_count = m.in_count + EXCLUDED.in_count,
        out_gross = m.out_gross + EXCLUDED.out_gross, out_fine = m.out_fine + EXCLUDED.out_fine,
        out_labor = m.out_labor + EXCLUDED.out_labor, out_count = m.out_count + EXCLUDED.out_count
    RETURNING CASE WHEN m.facts = 0 THEN m.ctid END INTO emptied;
    IF emptied IS NOT NULL THEN
        DELETE FROM ledger_gold_months WHERE ctid = emptied;
    END IF;
    RETURN NULL;
END
$$;
