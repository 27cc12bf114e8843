-- The gold of the live transactions, one fact per transaction and the facts summed per UTC month
-- and per everything the list's filter can ask of a transaction without naming an account: the
-- totals of a long range read the month sums, and the facts only for the partial months at its
-- edges. Kept by the database itself: every
-- posting, deletion, move of a transaction and change of an account's type refreshes the fact of
-- each transaction it touches, and the month sums follow the facts.

-- One transaction's gold, as the totals count it: its gold lines by direction with the labour of
-- their live accruals, and the finenesses of its lines for the fineness filter.
CREATE TABLE ledger_gold_facts (
    transaction_id  uuid PRIMARY KEY REFERENCES transactions (id) ON DELETE CASCADE,
    company_id      uuid NOT NULL,
    created_at      timestamptz NOT NULL,
    month           timestamptz NOT NULL,
    account_type    text,
    type            text NOT NULL,
    is_accrual      boolean NOT NULL,
    has_labor       boolean NOT NULL,
    finenesses      numeric[] NOT NULL,
    in_gross        numeric NOT NULL,
    in_fine         numeric NOT NULL,
    in_labor        numeric NOT NULL,
    in_count        integer NOT NULL,
    out_gross       numeric NOT NULL,
    out_fine        numeric NOT NULL,
    out_labor       numeric NOT NULL,
    out_count       integer NOT NULL
);
CREATE INDEX ledger_gold_facts_time_idx ON ledger_gold_facts (company_id, created_at);

CREATE TABLE ledger_gold_months (
    company_id    uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    month         timestamptz NOT NULL,
    account_type  text,
    type          text NOT NULL,
    is_accrual    boolean NOT NULL,
    has_labor     boolean NOT NULL,
    finenesses    numeric[] NOT NULL,
    facts         integer NOT NULL,
    in_gross      numeric NOT NULL,
    in_fine       numeric NOT NULL,
    in_labor      numeric NOT NULL,
    in_count      integer NOT NULL,
    out_gross     numeric NOT NULL,
    out_fine      numeric NOT NULL,
    out_labor     numeric NOT NULL,
    out_count     integer NOT NULL,
    CONSTRAINT ledger_gold_months_key UNIQUE NULLS NOT DISTINCT
        (company_id, month, account_type, type, is_accrual, has_labor, finenesses)
);

CREATE FUNCTION ledger_gold_months_follow() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO ledger_gold_months AS m
        VALUES (NEW.company_id, NEW.month, NEW.account_type, NEW.type, NEW.is_accrual,
                NEW.has_labor, NEW.finenesses, 1, NEW.in_gross, NEW.in_fine, NEW.in_labor,
                NEW.in_count, NEW.out_gross, NEW.out_fine, NEW.out_labor, NEW.out_count)
        ON CONFLICT ON CONSTRAINT ledger_gold_months_key DO UPDATE SET
            facts = m.facts + 1,
            in_gross = m.in_gross + EXCLUDED.in_gross, in_fine = m.in_fine + EXCLUDED.in_fine,
            in_labor = m.in_labor + EXCLUDED.in_labor, in_count = m.in_count + EXCLUDED.in_count,
            out_gross = m.out_gross + EXCLUDED.out_gross, out_fine = m.out_fine + EXCLUDED.out_fine,
            out_labor = m.out_labor + EXCLUDED.out_labor,
            out_count = m.out_count + EXCLUDED.out_count;
        RETURN NULL;
    END IF;
    UPDATE ledger_gold_months m SET
        facts = m.facts - 1,
        in_gross = m.in_gross - OLD.in_gross, in_fine = m.in_fine - OLD.in_fine,
        in_labor = m.in_labor - OLD.in_labor, in_count = m.in_count - OLD.in_count,
        out_gross = m.out_gross - OLD.out_gross, out_fine = m.out_fine - OLD.out_fine,
        out_labor = m.out_labor - OLD.out_labor, out_count = m.out_count - OLD.out_count
    WHERE m.company_id = OLD.company_id AND m.month = OLD.month
      AND m.account_type IS NOT DISTINCT FROM OLD.account_type AND m.type = OLD.type
      AND m.is_accrual = OLD.is_accrual AND m.has_labor = OLD.has_labor
      AND m.finenesses = OLD.finenesses;
    DELETE FROM ledger_gold_months m
    WHERE m.company_id = OLD.company_id AND m.month = OLD.month
      AND m.account_type IS NOT DISTINCT FROM OLD.account_type AND m.type = OLD.type
      AND m.is_accrual = OLD.is_accrual AND m.has_labor = OLD.has_labor
      AND m.finenesses = OLD.finenesses AND m.facts = 0;
    RETURN NULL;
END
$$;
CREATE TRIGGER ledger_gold_facts_months AFTER INSERT OR DELETE ON ledger_gold_facts
    FOR EACH ROW EXECUTE FUNCTION ledger_gold_months_follow();

-- The transaction's fact made again from its rows (none when deleted or without gold).
CREATE FUNCTION ledger_gold_refresh(tx uuid) RETURNS void LANGUAGE sql AS $$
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
    JOIN LATERAL (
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

-- Posting a transaction (or its reversal) refreshes it and the parent whose labour it is.
CREATE FUNCTION ledger_gold_posted() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM ledger_gold_refresh(x.id)
    FROM (SELECT transaction_id AS id FROM posted
          UNION
          SELECT t.parent_id FROM transactions t
          WHERE t.id IN (SELECT transaction_id FROM posted) AND t.parent_id IS NOT NULL) x;
    RETURN NULL;
END
$$;
CREATE TRIGGER postings_gold AFTER INSERT ON postings REFERENCING NEW TABLE AS posted
    FOR EACH STATEMENT EXECUTE FUNCTION ledger_gold_posted();

CREATE FUNCTION ledger_gold_transaction_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM ledger_gold_refresh(NEW.id);
    IF NEW.parent_id IS NOT NULL THEN
        PERFORM ledger_gold_refresh(NEW.parent_id);
    END IF;
    IF OLD.parent_id IS NOT NULL AND OLD.parent_id IS DISTINCT FROM NEW.parent_id THEN
        PERFORM ledger_gold_refresh(OLD.parent_id);
    END IF;
    RETURN NULL;
END
$$;
CREATE TRIGGER transactions_gold AFTER UPDATE ON transactions FOR EACH ROW
    WHEN (OLD.deleted_at IS DISTINCT FROM NEW.deleted_at
          OR OLD.created_at IS DISTINCT FROM NEW.created_at
          OR OLD.type IS DISTINCT FROM NEW.type
          OR OLD.account_id IS DISTINCT FROM NEW.account_id
          OR OLD.is_accrual IS DISTINCT FROM NEW.is_accrual
          OR OLD.parent_id IS DISTINCT FROM NEW.parent_id
          OR OLD.parent_tx_line_id IS DISTINCT FROM NEW.parent_tx_line_id)
    EXECUTE FUNCTION ledger_gold_transaction_changed();

CREATE FUNCTION ledger_gold_account_retyped() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM ledger_gold_refresh(t.id) FROM transactions t WHERE t.account_id = NEW.id;
    RETURN NULL;
END
$$;
CREATE TRIGGER accounts_gold AFTER UPDATE OF type ON accounts FOR EACH ROW
    WHEN (OLD.type IS DISTINCT FROM NEW.type)
    EXECUTE FUNCTION ledger_gold_account_retyped();

SELECT count(ledger_gold_refresh(t.id)) FROM transactions t
WHERE t.deleted_at IS NULL AND EXISTS (SELECT 1 FROM postings p WHERE p.transaction_id = t.id);
