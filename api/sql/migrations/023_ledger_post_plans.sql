-- The live children of a transaction and of a gold line are found by their own index: with only
-- the parent's index, the planner of a never-analysed table ANDed it with the account index (live
-- rows only, like these) and read all of that index for every fact refreshed.
CREATE INDEX transactions_live_parent_idx ON transactions (parent_id) WHERE deleted_at IS NULL;
CREATE INDEX transactions_live_parent_line_idx ON transactions (parent_tx_line_id)
    WHERE deleted_at IS NULL AND parent_tx_line_id IS NOT NULL;

-- A labour accrual no longer refreshes its parent's fact: a save with many accruals refreshed it
-- once per accrual, each time over all of its lines. The writer of the accruals refreshes the
-- parent once after the last of them.
CREATE OR REPLACE FUNCTION ledger_post(tx uuid) RETURNS void LANGUAGE plpgsql AS $$
DECLARE
    company uuid;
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
    SELECT company_id INTO company FROM transactions WHERE id = tx;
    PERFORM ledger_gold_lock(company);
    PERFORM ledger_gold_refresh(tx);
END
$$;

-- Every query of these functions finds its rows by one id through a unique or the indexes above,
-- so the plan made once per session serves every later call; planning each call cost more than
-- the call itself.
ALTER FUNCTION ledger_gold_refresh(uuid) SET plan_cache_mode = force_generic_plan;
ALTER FUNCTION ledger_gold_months_follow() SET plan_cache_mode = force_generic_plan;
ALTER FUNCTION ledger_post(uuid) SET plan_cache_mode = force_generic_plan;
