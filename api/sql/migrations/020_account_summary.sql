-- The gold figures of the accounts of one type (every type when null) that are not archived, for
-- the list's summary bar. Receivable: what the accounts owe the company; payable: what it owes
-- them; both positive, net = receivable - payable. "Ex labour" leaves out the labour accrued on
-- the accounts. Expenses, recoveries and the inter-company flows come from the gold facts.
CREATE FUNCTION account_summary(company uuid, account_type text) RETURNS json
LANGUAGE sql STABLE AS $$
    WITH acc AS (
        SELECT a.id FROM accounts a
        WHERE a.company_id = company AND NOT a.is_archived
          AND (account_type IS NULL OR a.type = account_type)
    ), bal AS (
        SELECT acc.id,
               COALESCE(-sum(p.amount), 0) AS gold,
               COALESCE(-sum(p.amount) FILTER (WHERE t.type <> 'LABOR_ACCRUAL'), 0) AS ex_labor
        FROM acc
        LEFT JOIN postings p ON p.account_id = acc.id AND p.unit = 'GOLD_HAS'
        LEFT JOIN transactions t ON t.id = p.transaction_id
        GROUP BY acc.id
    ), flows AS (
        SELECT f.type, sum(f.in_fine) AS gin, sum(f.out_fine) AS gout
        FROM ledger_gold_facts f
        WHERE f.company_id = company AND (account_type IS NULL OR f.account_type = account_type)
          AND f.type IN ('EXPENSE_ENTRY', 'FIRE_LOSS', 'WORKSHOP_FIRE_LOSS', 'EXPENSE_GAIN',
                         'FIRE_RECOVERY', 'WORKSHOP_FIRE_RECOVERY', 'INTERCOMPANY_TRANSFER_OUT',
                         'INTERCOMPANY_TRANSFER_IN', 'INTERCOMPANY_PROFIT_IN',
                         'INTERCOMPANY_PROFIT_OUT')
        GROUP BY f.type
    ), fig AS (
        SELECT
            COALESCE(sum(-gold) FILTER (WHERE gold < 0), 0) AS recv,
            COALESCE(sum(gold) FILTER (WHERE gold > 0), 0) AS pay,
            COALESCE(sum(-ex_labor) FILTER (WHERE ex_labor < 0), 0) AS recv_ex,
            COALESCE(sum(ex_labor) FILTER (WHERE ex_labor > 0), 0) AS pay_ex
        FROM bal
    ), fl AS (
        SELECT
            COALESCE(sum(gout + gin) FILTER (WHERE type IN ('EXPENSE_ENTRY', 'FIRE_LOSS',
                                                            'WORKSHOP_FIRE_LOSS')), 0) AS expense,
            COALESCE(sum(gin + gout) FILTER (WHERE type IN ('EXPENSE_GAIN', 'FIRE_RECOVERY',
                                                            'WORKSHOP_FIRE_RECOVERY')), 0)
                AS recovery,
            COALESCE(sum(gout) FILTER (WHERE type = 'INTERCOMPANY_TRANSFER_OUT'), 0) AS t_out,
            COALESCE(sum(gin) FILTER (WHERE type = 'INTERCOMPANY_TRANSFER_IN'), 0) AS t_in,
            COALESCE(sum(gin) FILTER (WHERE type = 'INTERCOMPANY_PROFIT_IN'), 0)
                - COALESCE(sum(gout) FILTER (WHERE type = 'INTERCOMPANY_PROFIT_OUT'), 0) AS profit
        FROM flows
    )
    SELECT json_build_object(
        'total_receivable_gold', fig.recv, 'total_payable_gold', fig.pay,
        'net_gold', fig.recv - fig.pay,
        'total_expense_gold', fl.expense, 'total_recovery_gold', fl.recovery,
        'net_expense_gold', fl.expense - fl.recovery,
        'total_receivable_gold_ex_labor', fig.recv_ex, 'total_payable_gold_ex_labor', fig.pay_ex,
        'net_gold_ex_labor', fig.recv_ex - fig.pay_ex,
        'intercompany', json_build_object('transfer_out', fl.t_out, 'transfer_in', fl.t_in,
                                          'profit', fl.profit, 'net', fl.t_in - fl.t_out))
    FROM fig, fl
$$;
