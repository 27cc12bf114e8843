-- A bulk save's postings and facts are written set-wise: the facts of a transaction and of all its
-- accruals by one statement rather than one call each, the postings with their place in the
-- ledger's order, and the vault's sums find each posting's transaction by its key. The sums joined the new postings to all transactions, and with 200
-- postings the planner chose to read the whole table for it.

-- The facts of several transactions made again from their rows (none for a deleted one). A fact
-- reads the transactions and lines, never another fact, so the order within the set is free.
CREATE FUNCTION ledger_gold_refresh_many(txs uuid[]) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM ledger_gold_facts WHERE transaction_id = ANY(txs);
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
    WHERE t.id = ANY(txs) AND t.deleted_at IS NULL
    GROUP BY t.id, a.type;
END
$$;

CREATE OR REPLACE FUNCTION ledger_gold_refresh(tx uuid) RETURNS void LANGUAGE plpgsql AS $$
BEGIN
    PERFORM ledger_gold_refresh_many(ARRAY[tx]);
END
$$;

CREATE OR REPLACE FUNCTION ledger_post(tx uuid) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    company uuid;
    fresh uuid[];
BEGIN
    SELECT array_agg(x.id) INTO fresh
    FROM (SELECT t.id FROM transactions t WHERE t.id = tx
          UNION ALL
          SELECT c.id FROM transactions c
          WHERE c.parent_id = tx AND c.type = 'LABOR_ACCRUAL' AND c.deleted_at IS NULL) x
    WHERE NOT EXISTS (SELECT 1 FROM postings p WHERE p.transaction_id = x.id);
    IF fresh IS NULL THEN
        RETURN;
    END IF;
    WITH l AS (
        SELECT t.company_id, t.id AS transaction_id, l.id AS line_id, t.type, t.account_id,
               t.created_at, COALESCE(t.parent_id, t.id) AS tx_key, at.category, l.line_type,
               l.direction,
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
        WHERE t.id = ANY(fresh)
    ), f AS (
        -- Scrap on a workshop's gold: whichever way its lines point, the workshop's gold falls
        -- and the scrap expense rises.
        SELECT *, type IN ('WORKSHOP_FIRE_LOSS', 'WORKSHOP_FIRE_RECOVERY')
                  AND category = 'workshop' AND line_type = 'GOLD' AS workshop_scrap
        FROM l
    ), sides AS (
        SELECT *,
               CASE
                   WHEN workshop_scrap THEN CASE direction WHEN 'OUT' THEN '1310' ELSE '7010' END
                   WHEN type = 'LABOR_ACCRUAL' THEN '6010'
                   ELSE vault_code
               END AS first_code,
               CASE
                   WHEN workshop_scrap THEN CASE direction WHEN 'OUT' THEN '7010' ELSE '1310' END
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
        FROM f
    )
    INSERT INTO postings (company_id, transaction_id, line_id, ledger_code, account_id, unit,
                          amount, posted_at, tx_at, tx_key)
    SELECT company_id, transaction_id, line_id, first_code,
           CASE WHEN first_code = '1310' THEN account_id END, unit, sign * qty, created_at,
           created_at, tx_key
    FROM sides
    UNION ALL
    SELECT company_id, transaction_id, line_id, counter_code,
           CASE WHEN counter_code IN ('1210', '1211', '1310', '1410', '3010', '3011')
                THEN account_id END,
           unit, -sign * qty, created_at, created_at, tx_key
    FROM sides;
    SELECT company_id INTO company FROM transactions WHERE id = tx;
    PERFORM ledger_gold_lock(company);
    PERFORM ledger_gold_refresh_many(fresh);
END
$$;

CREATE OR REPLACE FUNCTION vault_postings_added() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    INSERT INTO vault_balance_sums AS s (company_id, ledger_code, account_id, unit, accrual, amount)
    SELECT company_id, ledger_code, account_id, unit, accrual, sum(amount)
    FROM (SELECT n.company_id, n.ledger_code, n.account_id, n.unit, n.amount,
                 (SELECT t.type = 'LABOR_ACCRUAL' FROM transactions t
                  WHERE t.id = n.transaction_id) AS accrual
          FROM new_postings n) p
    GROUP BY 1, 2, 3, 4, 5
    ON CONFLICT (company_id, ledger_code, account_id, unit, accrual) DO UPDATE
        SET amount = s.amount + EXCLUDED.amount;
    -- A posting stands at its transaction's time (tx_at) when it is written.
    INSERT INTO vault_flow_sums AS s (company_id, day, type, unit, kind, amount_in, amount_out)
    SELECT company_id, day, type, unit, kind, sum(amount_in), sum(amount_out)
    FROM (SELECT n.company_id, (n.tx_at AT TIME ZONE c.time_zone)::date AS day,
                 (SELECT t.type FROM transactions t WHERE t.id = n.transaction_id) AS type, n.unit,
                 CASE WHEN n.ledger_code = '6010' THEN 'labor' ELSE 'vault' END AS kind,
                 vault_flow_in(n.amount, n.is_reversal) AS amount_in,
                 vault_flow_out(n.amount, n.is_reversal) AS amount_out
          FROM new_postings n JOIN companies c ON c.id = n.company_id
          WHERE n.ledger_code IN ('1010', '1020', '1021', '1022', '1023', '6010')) p
    GROUP BY 1, 2, 3, 4, 5
    ON CONFLICT (company_id, day, type, unit, kind) DO UPDATE
        SET amount_in = s.amount_in + EXCLUDED.amount_in,
            amount_out = s.amount_out + EXCLUDED.amount_out;
    RETURN NULL;
END
$$;

-- The posting function gives each posting its place itself; the trigger places the postings of
-- every other writer (the reversal copies them without), and every move of a posting to another
-- transaction.
DROP TRIGGER postings_place ON postings;
CREATE TRIGGER postings_place BEFORE INSERT ON postings FOR EACH ROW
    WHEN (NEW.tx_at IS NULL OR NEW.tx_key IS NULL) EXECUTE FUNCTION ledger_posting_place();
CREATE TRIGGER postings_moved_place BEFORE UPDATE OF transaction_id ON postings FOR EACH ROW
    EXECUTE FUNCTION ledger_posting_place();

ALTER FUNCTION ledger_gold_refresh_many(uuid[]) SET plan_cache_mode = force_generic_plan;
ALTER FUNCTION ledger_gold_refresh(uuid) SET plan_cache_mode = force_generic_plan;
ALTER FUNCTION ledger_post(uuid) SET plan_cache_mode = force_generic_plan;
