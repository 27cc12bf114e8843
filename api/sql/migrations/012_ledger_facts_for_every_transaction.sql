-- Every live transaction has a fact, with or without gold, so that the list counts its rows from
-- the month sums as the totals sum them; the totals skip the facts without gold lines.

-- The transaction's fact made again from its rows (none when deleted).
CREATE OR REPLACE FUNCTION ledger_gold_refresh(tx uuid) RETURNS void LANGUAGE sql AS $$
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
    GROUP BY t.id, a.type
$$;

SELECT count(ledger_gold_refresh(t.id)) FROM transactions t
WHERE t.deleted_at IS NULL
  AND NOT EXISTS (SELECT 1 FROM ledger_gold_facts e WHERE e.transaction_id = t.id)
  AND EXISTS (SELECT 1 FROM postings p WHERE p.transaction_id = t.id);
