-- The account figures for a whole company in one pass. The earlier form looked each account's
-- balances up in an unindexed list of every balance of the company, once per account and three
-- times over, which grew with the square of the number of accounts (a minute at 10,000). The
-- balances now come from the per-account sums the database already keeps of the postings
-- (vault_balance_sums), grouped once.

CREATE OR REPLACE FUNCTION account_figures(company uuid)
RETURNS TABLE (account_id uuid, snapshots json, gold numeric, any_balance boolean,
               labor_has_net numeric, last_activity_at timestamptz, last_given_at timestamptz,
               last_taken_at timestamptz, tier text, tier_score integer)
LANGUAGE sql STABLE AS $$
    WITH bal AS (
        SELECT s.account_id, s.unit, -sum(s.amount) AS balance
        FROM vault_balance_sums s WHERE s.company_id = company AND s.account_id IS NOT NULL
        GROUP BY s.account_id, s.unit
    ), per AS (
        SELECT b.account_id,
               json_agg(json_build_object(
                   'unit', b.unit, 'balance', b.balance,
                   'direction', CASE WHEN b.balance < 0 THEN 'receivable' ELSE 'payable' END)
                   ORDER BY b.unit <> 'GOLD_HAS', b.unit) FILTER (WHERE b.balance <> 0) AS snapshots,
               sum(b.balance) FILTER (WHERE b.unit = 'GOLD_HAS') AS gold,
               bool_or(b.balance <> 0) AS any_balance
        FROM bal b GROUP BY b.account_id
    ), act AS (
        SELECT t.account_id, max(t.created_at) AS last_at,
               COALESCE(sum(f.out_labor - f.in_labor), 0) AS labor,
               max(t.created_at) FILTER (WHERE f.out_count > 0) AS given_at,
               max(t.created_at) FILTER (WHERE f.in_count > 0) AS taken_at
        FROM transactions t LEFT JOIN ledger_gold_facts f ON f.transaction_id = t.id
        WHERE t.company_id = company AND t.deleted_at IS NULL AND t.account_id IS NOT NULL
        GROUP BY t.account_id
    )
    SELECT a.id,
           COALESCE(per.snapshots, '[]'::json),
           COALESCE(per.gold, 0),
           COALESCE(per.any_balance, false),
           COALESCE(act.labor, 0), act.last_at, act.given_at, act.taken_at,
           (account_tier(a.type, COALESCE(act.labor, 0), c)).*
    FROM accounts a
    JOIN companies c ON c.id = a.company_id
    LEFT JOIN per ON per.account_id = a.id
    LEFT JOIN act ON act.account_id = a.id
    WHERE a.company_id = company
$$;
