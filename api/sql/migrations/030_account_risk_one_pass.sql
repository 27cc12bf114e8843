-- The same risk records with less work: the debt left before a day is the sum of the postings up
-- to it (no array of every earlier debt to take the last of), and the gold given after a posting
-- comes from the running sum already ordered oldest first (no second sort, newest first). The
-- deleted, reversed and carried-over entries, few in any ledger, are found by indexes of their own
-- instead of from every posting.
CREATE INDEX transactions_deleted_idx ON transactions (company_id) WHERE deleted_at IS NOT NULL;
CREATE INDEX transactions_carried_idx ON transactions (company_id)
    WHERE type IN ('CARRY_FORWARD', 'OPENING_BALANCE');
CREATE INDEX postings_reversal_idx ON postings (company_id) WHERE is_reversal;

CREATE OR REPLACE FUNCTION account_risk(company uuid, one_account uuid, asof timestamptz)
RETURNS TABLE (account_id uuid, risk json) LANGUAGE sql STABLE AS $$
    WITH acc AS (
        SELECT a.id, a.type, a.risk_exempt,
               COALESCE(NULLIF(a.risk_term_days, 0), NULLIF(c.risk_term_days, 0),
                        NULLIF(pc.risk_term_days, 0), 30) AS term
        FROM accounts a
        JOIN companies c ON c.id = a.company_id
        LEFT JOIN companies pc ON pc.id = c.parent_company_id
        WHERE a.company_id = company AND (one_account IS NULL OR a.id = one_account)
    ), p AS (
        SELECT p.account_id, p.amount, p.tx_at, p.id, p.transaction_id, p.is_reversal
        FROM postings p JOIN acc ON acc.id = p.account_id AND acc.type = 'CUSTOMER'
        WHERE p.unit = 'GOLD_HAS' AND p.tx_at <= asof
    ), run AS (
        SELECT p.*, sum(p.amount) OVER w AS debt, sum(greatest(p.amount, 0)) OVER w AS given
        FROM p
        WINDOW w AS (PARTITION BY p.account_id ORDER BY p.tx_at, p.id)
    ), tot AS (
        SELECT r.account_id, greatest(0, sum(r.amount)) AS e, min(r.tx_at) AS first_at,
               sum(greatest(r.amount, 0)) AS given,
               COALESCE(sum(-r.amount) FILTER (WHERE r.amount < 0
                                               AND r.tx_at > asof - interval '90 days'), 0) AS c90,
               COALESCE(sum(-r.amount) FILTER (WHERE r.amount < 0
                                               AND r.tx_at > asof - interval '30 days'), 0) AS c30,
               least(COALESCE(min(r.debt) FILTER (WHERE r.tx_at > asof - interval '90 days'), 1e30),
                     COALESCE(sum(r.amount) FILTER (WHERE r.tx_at <= asof - interval '90 days'), 0))
                   AS f90,
               least(COALESCE(min(r.debt) FILTER (WHERE r.tx_at > asof - interval '180 days'
                                                  AND r.tx_at <= asof - interval '90 days'), 1e30),
                     COALESCE(sum(r.amount) FILTER (WHERE r.tx_at <= asof - interval '180 days'), 0))
                   AS f180
        FROM run r GROUP BY r.account_id
    ), fifo AS (
        SELECT d.account_id,
               greatest(0, least(d.amount, t.e - (t.given - d.given))) AS rest,
               floor(extract(epoch FROM asof - d.tx_at) / 86400)::integer AS age,
               d.transaction_id
        FROM run d JOIN tot t ON t.account_id = d.account_id
        WHERE d.amount > 0
    ), carried_in AS (
        SELECT t.id FROM transactions t
        WHERE t.company_id = company AND t.type IN ('CARRY_FORWARD', 'OPENING_BALANCE')
    ), ages AS (
        SELECT f.account_id,
               COALESCE(sum(f.rest) FILTER (WHERE f.age <= 30), 0) AS b0,
               COALESCE(sum(f.rest) FILTER (WHERE f.age BETWEEN 31 AND 60), 0) AS b1,
               COALESCE(sum(f.rest) FILTER (WHERE f.age BETWEEN 61 AND 90), 0) AS b2,
               COALESCE(sum(f.rest) FILTER (WHERE f.age > 90), 0) AS b3,
               COALESCE(sum(f.rest) FILTER (WHERE f.age > acc.term), 0) AS overdue,
               max(f.age) FILTER (WHERE f.rest > 0) AS age_days,
               -- Only the open rows ask what brought them in.
               COALESCE(sum(f.rest) FILTER (WHERE f.rest > 0 AND f.transaction_id IN (
                   SELECT c.id FROM carried_in c)), 0) AS carried
        FROM fifo f JOIN acc ON acc.id = f.account_id
        GROUP BY f.account_id
    ), drift AS (
        -- A deleted transaction that still moves the account, or a reversed one still live; both
        -- are few, and found from their own indexes rather than from every posting.
        SELECT x.account_id FROM (
            SELECT q.account_id
            FROM transactions t JOIN postings q ON q.transaction_id = t.id
            WHERE t.company_id = company AND t.deleted_at IS NOT NULL
              AND q.unit = 'GOLD_HAS' AND q.account_id IS NOT NULL
            GROUP BY q.account_id, t.id HAVING sum(q.amount) <> 0
            UNION ALL
            SELECT q.account_id
            FROM postings q JOIN transactions t ON t.id = q.transaction_id
            WHERE q.company_id = company AND q.is_reversal AND t.deleted_at IS NULL
              AND q.account_id IS NOT NULL
        ) x GROUP BY x.account_id
    ), scored AS (
        SELECT acc.id, acc.type, acc.risk_exempt, acc.term, t.e, t.first_at, t.c30,
               g.b0, g.b1, g.b2, g.b3, g.overdue, g.age_days, g.carried,
               EXISTS (SELECT 1 FROM drift d WHERE d.account_id = acc.id) AS drifted,
               CASE WHEN t.e > 0 THEN
                   35 * g.overdue / t.e + 25 * least(COALESCE(g.age_days, 0), 180) / 180.0
                   + CASE WHEN g.overdue > 0 THEN 15 * (1 - t.c90 / (t.c90 + g.overdue)) ELSE 0 END
               END AS aging,
               CASE WHEN t.e > 0 THEN
                   20 * least(1, greatest(0, t.f90 - least(t.f180, t.f90)) / t.e)
                   + 18 * least(1, greatest(0, least(t.f90, t.f180)) / t.e)
               END AS deterioration
        FROM acc
        LEFT JOIN tot t ON t.account_id = acc.id
        LEFT JOIN ages g ON g.account_id = acc.id
    ), gated AS (
        SELECT s.*,
               CASE WHEN s.type <> 'CUSTOMER' THEN 'OUT_OF_SCOPE'
                    WHEN s.risk_exempt THEN 'EXEMPT'
                    WHEN s.drifted THEN 'LEDGER_DRIFT'
                    WHEN COALESCE(s.e, 0) <= 0 THEN 'NO_EXPOSURE'
                    WHEN s.carried * 2 > s.e THEN 'BACKFILLED'
                    WHEN s.first_at > asof - interval '84 days' THEN 'WARMING_UP'
                    ELSE 'SCORED' END AS status,
               least(100, round(COALESCE(s.aging, 0) + COALESCE(s.deterioration, 0)),
                     CASE WHEN s.e < 50 THEN 24 ELSE 100 END,
                     CASE WHEN s.c30 >= s.e THEN 49 ELSE 100 END)::integer AS raw
        FROM scored s
    )
    SELECT g.id, json_build_object(
        'account_id', g.id,
        'score', CASE WHEN g.status = 'SCORED' THEN g.raw END,
        'band', CASE WHEN g.status <> 'SCORED' THEN ''
                     WHEN g.raw >= 75 THEN 'KRITIK' WHEN g.raw >= 50 THEN 'RISKLI'
                     WHEN g.raw >= 25 THEN 'IZLEMEDE' ELSE 'TEMIZ' END,
        'status', g.status,
        'components', json_build_object(
            'aging', round(COALESCE(g.aging, 0))::integer,
            'deterioration', round(COALESCE(g.deterioration, 0))::integer,
            'buckets', json_build_array(COALESCE(g.b0, 0), COALESCE(g.b1, 0), COALESCE(g.b2, 0),
                                        COALESCE(g.b3, 0)),
            'saturated', COALESCE(g.age_days >= 400, false)),
        'term_days', g.term,
        'computed_at', to_char(asof AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS.US"Z"'),
        'exposure_grams', COALESCE(g.e, 0),
        'overdue_grams', COALESCE(g.overdue, 0),
        'age_days', g.age_days)
    FROM gated g
$$;
