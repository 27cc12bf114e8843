-- An account's statement sums its postings in time order from its first one: an index on the
-- account and the time that carries what the sums read, so the running balances never touch the
-- table.
CREATE INDEX postings_account_time_idx
    ON postings (account_id, posted_at, transaction_id) INCLUDE (unit, amount)
    WHERE account_id IS NOT NULL AND NOT is_reversal;

-- The company's choices per notification type: on or off, shown by the operating system, and the
-- thresholds of the types that have one. A type without a row is on with its defaults.
CREATE TABLE notification_preferences (
    company_id      uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    type            text NOT NULL CHECK (type ~ '^[A-Z][A-Z0-9_]*$'),
    enabled         boolean NOT NULL DEFAULT true,
    os_notification boolean NOT NULL DEFAULT false,
    threshold_days  integer CHECK (threshold_days BETWEEN 1 AND 365),
    min_grams       integer CHECK (min_grams BETWEEN 1 AND 10000),
    overdue_days    integer CHECK (overdue_days BETWEEN 1 AND 90),
    updated_at      timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (company_id, type)
);
