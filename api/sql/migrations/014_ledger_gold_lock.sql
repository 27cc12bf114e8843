-- Writers of one company refresh its facts one at a time: two transactions moving facts between
-- the same month sums in different orders would otherwise deadlock. The lock is the company's,
-- held to the end of the transaction, and taken before any month sum is touched.
CREATE FUNCTION ledger_gold_lock(company uuid) RETURNS void LANGUAGE sql AS $$
    SELECT pg_advisory_xact_lock(hashtextextended('ledger_gold_months:' || company::text, 0))
$$;

CREATE OR REPLACE FUNCTION ledger_gold_posted() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM ledger_gold_lock(c.company_id) FROM (SELECT DISTINCT company_id FROM posted) c;
    PERFORM ledger_gold_refresh(x.id)
    FROM (SELECT transaction_id AS id FROM posted
          UNION
          SELECT t.parent_id FROM transactions t
          WHERE t.id IN (SELECT transaction_id FROM posted) AND t.parent_id IS NOT NULL) x;
    RETURN NULL;
END
$$;

CREATE OR REPLACE FUNCTION ledger_gold_transaction_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM ledger_gold_lock(NEW.company_id);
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

CREATE OR REPLACE FUNCTION ledger_gold_account_retyped() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM ledger_gold_lock(NEW.company_id);
    PERFORM ledger_gold_refresh(t.id) FROM transactions t WHERE t.account_id = NEW.id;
    RETURN NULL;
END
$$;
