-- The totals find each gold line's labour accruals by the line.
CREATE INDEX transactions_parent_line_idx ON transactions (parent_tx_line_id)
    WHERE parent_tx_line_id IS NOT NULL;
