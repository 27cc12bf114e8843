-- The company's customer-tier floors (net labour in fine grams) and its payment term, and the
-- account figures every list and card reads, derived from the postings.

ALTER TABLE companies
    ADD COLUMN tier_floor_platinum_gr numeric NOT NULL DEFAULT 2000 CHECK (tier_floor_platinum_gr > 0),
    ADD COLUMN tier_floor_gold_gr     numeric NOT NULL DEFAULT 1000 CHECK (tier_floor_gold_gr > 0),
    ADD COLUMN tier_floor_silver_gr   numeric NOT NULL DEFAULT 300 CHECK (tier_floor_silver_gr > 0),
    ADD COLUMN risk_term_days         integer CHECK (risk_term_days BETWEEN 0 AND 365);

-- One row per account of the company: balances per unit (from the company's side, negative when
-- the account owes), the net labour (charged on gold given less charged on gold taken), activity
-- times and the customer tier with its score (net labour against the platinum floor, 0–100).
CREATE FUNCTION account_figures(company uuid)
RETURNS TABLE (account_id uuid, snapshots json, gold numeric, any_balance boolean,
               labor_has_net numeric, last_activity_at timestamptz, last_given_at timestamptz,
               last_taken_at timestamptz, tier text, tier_score integer)
LANGUAGE sql STABLE AS $$
    WITH bal AS (
        SELECT p.account_id, p.unit, -sum(p.amount) AS balance
        FROM postings p WHERE p.company_id = company AND p.account_id IS NOT NULL
        GROUP BY p.account_id, p.unit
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
           COALESCE((SELECT json_agg(json_build_object(
                        'unit', b.unit, 'balance', b.balance,
                        'direction', CASE WHEN b.balance < 0 THEN 'receivable' ELSE 'payable' END)
                        ORDER BY b.unit <> 'GOLD_HAS', b.unit)
                     FROM bal b WHERE b.account_id = a.id AND b.balance <> 0), '[]'),
           COALESCE((SELECT b.balance FROM bal b WHERE b.account_id = a.id
                     AND b.unit = 'GOLD_HAS'), 0),
           EXISTS (SELECT 1 FROM bal b WHERE b.account_id = a.id AND b.balance <> 0),
           COALESCE(act.labor, 0), act.last_at, act.given_at, act.taken_at,
           CASE WHEN a.type <> 'CUSTOMER' OR COALESCE(act.labor, 0) <= 0 THEN NULL
                WHEN act.labor >= c.tier_floor_platinum_gr THEN 'platinum'
                WHEN act.labor >= c.tier_floor_gold_gr THEN 'gold'
                WHEN act.labor >= c.tier_floor_silver_gr THEN 'silver'
                ELSE 'bronze' END,
           CASE WHEN a.type <> 'CUSTOMER' THEN NULL
                ELSE least(100, greatest(0, round(100 * COALESCE(act.labor, 0)
                                                  / c.tier_floor_platinum_gr)))::integer END
    FROM accounts a
    JOIN companies c ON c.id = a.company_id
    LEFT JOIN act ON act.account_id = a.id
    WHERE a.company_id = company
$$;
