-- Workshops: a craftsman's bench that the business supplies with gold and that returns products
-- and declares scrap, week by week. The movements are the craftsman's own record of the week,
-- kept apart from the ledger: the owner's side is the ledger's transactions on the workshop's
-- account, and the two are compared, never merged. A week's balance is summed from its movements
-- on every read.
CREATE TABLE workshops (
    id                  uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    company_id          uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    name                text NOT NULL CHECK (length(btrim(name)) BETWEEN 1 AND 200),
    type                text NOT NULL CHECK (type IN ('CASTING', 'POLISHING', 'SMELTING',
                        'BLASTING', 'GROUND_FIRE', 'ENGRAVING', 'MOLDING', 'NEEDLE', 'GILDING',
                        'CUSTOM')),
    fire_threshold_pct  numeric(6, 2) NOT NULL DEFAULT 3
                        CHECK (fire_threshold_pct >= 0 AND fire_threshold_pct <= 100),
    -- the first account is the workshop's own; the first craftsman is the one shown
    linked_account_ids  uuid[] NOT NULL DEFAULT '{}',
    craftsmen_ids       uuid[] NOT NULL DEFAULT '{}',
    is_active           boolean NOT NULL DEFAULT true,
    created_at          timestamptz NOT NULL DEFAULT now(),
    updated_at          timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX workshops_company_idx ON workshops (company_id);
CREATE INDEX workshops_craftsmen_idx ON workshops USING gin (craftsmen_ids);

-- `week_number`/`week_year`: the ISO week (company zone) the movement is booked to, which may be
-- the week after the one it was made in.
CREATE TABLE workshop_movements (
    id                   uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    company_id           uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    workshop_id          uuid NOT NULL REFERENCES workshops (id) ON DELETE CASCADE,
    week_number          integer NOT NULL CHECK (week_number BETWEEN 1 AND 53),
    week_year            integer NOT NULL CHECK (week_year BETWEEN 2000 AND 9999),
    type                 text NOT NULL CHECK (type IN ('DEPOSIT', 'OUTPUT', 'FIRE_LOSS',
                                                       'CARRY_FORWARD')),
    direction            text NOT NULL CHECK (direction IN ('IN', 'OUT')),
    weight_grams         numeric(12, 4) NOT NULL
                         CHECK (weight_grams > 0 AND weight_grams < 100000),
    millesimal_fineness  numeric(6, 2) NOT NULL
                         CHECK (millesimal_fineness > 0 AND millesimal_fineness <= 1000),
    pure_gold_grams      numeric NOT NULL,
    product_name         text CHECK (length(product_name) <= 200),
    quantity             integer CHECK (quantity >= 0),
    description          text CHECK (length(description) <= 500),
    notes                text CHECK (length(notes) <= 1000),
    created_by           uuid REFERENCES users (id) ON DELETE SET NULL,
    created_by_role      text,
    created_at           timestamptz NOT NULL
);
CREATE INDEX workshop_movements_week_idx
    ON workshop_movements (workshop_id, week_year, week_number, created_at, id);
