-- The risk of every account reads each customer's gold postings in order; with the figures it
-- needs in the index itself it reads no table page for them.
CREATE INDEX postings_gold_account_idx ON postings (account_id, tx_at, id)
    INCLUDE (amount, transaction_id, is_reversal)
    WHERE unit = 'GOLD_HAS' AND account_id IS NOT NULL;
