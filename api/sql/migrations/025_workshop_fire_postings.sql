-- A workshop's declared scrap (and the scrap it recovers) lowers what the craftsman holds of our
-- gold: it moves the workshop's gold (1310, on the workshop's account) against the scrap expense,
-- and never the vault. The vault moves only through the separate FIRE_LOSS or FIRE_RECOVERY entry
-- on the expense account, when the user asks for it; before, the workshop entry charged the vault
-- as well, twice with that entry, and left the craftsman's debt untouched.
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
    PERFORM ledger_gold_refresh(tx);
END
$$;
ALTER FUNCTION ledger_post(uuid) SET plan_cache_mode = force_generic_plan;

-- The scrap entries already written are posted again by the rule above; a deleted one gets its
-- reversal back at the time it had, and the vault's sums are counted again for those companies.
DO $$
DECLARE
    r record;
BEGIN
    CREATE TEMP TABLE scrap_repost ON COMMIT DROP AS
    SELECT t.id, t.company_id,
           (SELECT max(p.posted_at) FROM postings p
            WHERE p.transaction_id = t.id AND p.is_reversal) AS reversed_at
    FROM transactions t
    JOIN accounts a ON a.id = t.account_id
    JOIN account_types at ON at.code = a.type
    WHERE t.type IN ('WORKSHOP_FIRE_LOSS', 'WORKSHOP_FIRE_RECOVERY') AND at.category = 'workshop';
    DELETE FROM postings WHERE transaction_id IN (SELECT id FROM scrap_repost);
    FOR r IN SELECT * FROM scrap_repost LOOP
        PERFORM ledger_post(r.id);
        IF r.reversed_at IS NOT NULL THEN
            INSERT INTO postings (company_id, transaction_id, line_id, ledger_code, account_id,
                                  unit, amount, is_reversal, posted_at)
            SELECT company_id, transaction_id, line_id, ledger_code, account_id, unit, -amount,
                   true, r.reversed_at
            FROM postings WHERE transaction_id = r.id AND NOT is_reversal;
        END IF;
    END LOOP;
    PERFORM vault_count_sums(c) FROM (SELECT DISTINCT company_id AS c FROM scrap_repost) s;
END
$$;
