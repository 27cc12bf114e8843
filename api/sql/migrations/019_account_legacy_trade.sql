-- The prior-period figures an account was opened with (for information only: they move no
-- balance), and the customer tier rule shared by the list and the trade summary.

CREATE TABLE account_legacy_trade (
    account_id                   uuid PRIMARY KEY REFERENCES accounts (id) ON DELETE CASCADE,
    as_of_date                   date,
    prev_labor_has_grams         numeric,
    prev_labor_tl                numeric,
    prev_trade_volume_has_grams  numeric,
    prev_trade_volume_tl         numeric,
    prev_tx_count                integer,
    note                         text CHECK (char_length(note) <= 500),
    updated_at                   timestamptz NOT NULL DEFAULT now()
);

-- A customer's tier from its net labour against the company's floors, and its score: the net
-- labour as a share of the platinum floor, 0–100. Other account types have neither.
CREATE FUNCTION account_tier(account_type text, labor numeric, c companies,
                             OUT tier text, OUT tier_score integer)
LANGUAGE sql IMMUTABLE AS $$
    SELECT CASE WHEN account_type <> 'CUSTOMER' OR labor <= 0 THEN NULL
                WHEN labor >= c.tier_floor_platinum_gr THEN 'platinum'
                WHEN labor >= c.tier_floor_gold_gr THEN 'gold'
                WHEN labor >= c.tier_floor_silver_gr THEN 'silver'
                ELSE 'bronze' END,
           CASE WHEN account_type <> 'CUSTOMER' THEN NULL
                ELSE least(100, greatest(0, round(100 * labor / c.tier_floor_platinum_gr)))::integer
           END
$$;

CREATE OR REPLACE FUNCTION account_figures(company uuid)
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
           (account_tier(a.type, COALESCE(act.labor, 0), c)).*
    FROM accounts a
    JOIN companies c ON c.id = a.company_id
    LEFT JOIN act ON act.account_id = a.id
    WHERE a.company_id = company
$$;

-- The trade of one account over its live transactions (labour counted on the gold it rode on).
CREATE FUNCTION account_trade(account uuid) RETURNS json LANGUAGE sql STABLE AS $$
    WITH s AS (
        SELECT count(*) FILTER (WHERE t.parent_id IS NULL) AS tx_count,
               COALESCE(sum(f.in_labor), 0) AS labor_in, COALESCE(sum(f.out_labor), 0) AS labor_out,
               COALESCE(sum(f.in_fine), 0) AS gold_in, COALESCE(sum(f.out_fine), 0) AS gold_out,
               min(t.created_at) AS first_at, max(t.created_at) AS last_at
        FROM transactions t LEFT JOIN ledger_gold_facts f ON f.transaction_id = t.id
        WHERE t.account_id = account AND t.deleted_at IS NULL AND t.type <> 'LABOR_ACCRUAL'
    )
    SELECT json_build_object(
        'tx_count', s.tx_count, 'labor_has_net', s.labor_out - s.labor_in,
        'labor_has_in', s.labor_in, 'labor_has_out', s.labor_out,
        'gold_in', s.gold_in, 'gold_out', s.gold_out,
        'tier', (account_tier(a.type, s.labor_out - s.labor_in, c)).tier,
        'tier_score', (account_tier(a.type, s.labor_out - s.labor_in, c)).tier_score,
        'first_tx_at', to_char(s.first_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'),
        'last_tx_at', to_char(s.last_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'))
    FROM s, accounts a JOIN companies c ON c.id = a.company_id
    WHERE a.id = account
$$;
