-- The day nets of the dashboard read the fine-gold postings on the income and expense codes of a
-- few recent weeks: found by time, without visiting the other postings of the company.
CREATE INDEX postings_gold_result_idx ON postings (company_id, tx_at) INCLUDE (amount, tx_key)
    WHERE unit = 'GOLD_HAS' AND ledger_code >= '6';
