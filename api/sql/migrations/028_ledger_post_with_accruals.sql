-- A transaction's labour accruals are posted in the same statement as the transaction itself: a
-- save of 50 gold rows with their labour spent most of its time posting the accruals one call
-- at a time. The writer inserts the transaction, its lines and its accruals, then posts once.
-- Whatever already has postings is left alone, so that posting a transaction whose accruals were
-- posted on their own (or posting an accrual whose parent took it along) never posts twice.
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
                          amount, posted_at)
    SELECT company_id, transaction_id, line_id, first_code,
           CASE WHEN first_code = '1310' THEN account_id END, unit, sign * qty, created_at
    FROM sides
    UNION ALL
    SELECT company_id, transaction_id, line_id, counter_code,
           CASE WHEN counter_code IN ('1210', '1211', '1310', '1410', '3010', '3011')
                THEN account_id END,
           unit, -sign * qty, created_at
    FROM sides;
    SELECT company_id INTO company FROM transactions WHERE id = tx;
    PERFORM ledger_gold_lock(company);
    -- The transaction last: its fact counts the labour of its accruals.
    PERFORM ledger_gold_refresh(x) FROM unnest(fresh) x WHERE x <> tx;
    PERFORM ledger_gold_refresh(tx);
END
$$;
ALTER FUNCTION ledger_post(uuid) SET plan_cache_mode = force_generic_plan;
