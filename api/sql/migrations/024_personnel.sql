-- The business's employees (not the system's users), and the running account of cash advances
-- given to each of them and deductions taken from their wages. A member's balance is summed from
-- the entries when asked, never kept as a figure.

CREATE TABLE personnel (
    id                uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    company_id        uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    name              text NOT NULL CHECK (char_length(name) BETWEEN 1 AND 200),
    role              text NOT NULL CHECK (role IN ('CRAFTSMAN', 'STAFF', 'OTHER')),
    phone             text CHECK (char_length(phone) <= 40),
    notes             text CHECK (char_length(notes) <= 1000),
    weekly_salary_try numeric NOT NULL DEFAULT 0 CHECK (weekly_salary_try >= 0),
    is_active         boolean NOT NULL DEFAULT true,
    created_at        timestamptz NOT NULL DEFAULT clock_timestamp(),
    updated_at        timestamptz NOT NULL DEFAULT clock_timestamp()
);
CREATE INDEX personnel_company_idx ON personnel (company_id, is_active);

CREATE TABLE personnel_advances (
    id           uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    personnel_id uuid NOT NULL REFERENCES personnel (id) ON DELETE CASCADE,
    amount       numeric NOT NULL CHECK (amount > 0),
    type         text NOT NULL CHECK (type IN ('ADVANCE', 'DEDUCTION')),
    notes        text CHECK (char_length(notes) <= 1000),
    date         date NOT NULL,
    created_by   uuid REFERENCES users (id) ON DELETE SET NULL,
    created_at   timestamptz NOT NULL DEFAULT clock_timestamp()
);
-- Newest first: the day, then the order of entry within a day.
CREATE INDEX personnel_advances_order_idx
    ON personnel_advances (personnel_id, date DESC, created_at DESC, id DESC);
