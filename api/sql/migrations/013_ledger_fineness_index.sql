-- The fineness filter finds its transactions from the gold lines in the range, not by reading
-- every line.
CREATE INDEX transaction_lines_gold_fineness_idx ON transaction_lines (millesimal_fineness, transaction_id)
    WHERE line_type = 'GOLD';
