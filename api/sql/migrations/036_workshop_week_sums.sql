-- A workshop's weeks are read from sums the database keeps per week, not from every movement: a
-- workshop of three years holds tens of thousands of movements and is read on every visit.
CREATE TABLE workshop_week_sums (
    workshop_id     uuid NOT NULL REFERENCES workshops (id) ON DELETE CASCADE,
    week_year       integer NOT NULL,
    week_number     integer NOT NULL,
    given           numeric NOT NULL DEFAULT 0,
    given_gross     numeric NOT NULL DEFAULT 0,
    received        numeric NOT NULL DEFAULT 0,
    received_gross  numeric NOT NULL DEFAULT 0,
    fire            numeric NOT NULL DEFAULT 0,
    declared        numeric NOT NULL DEFAULT 0,
    declarations    integer NOT NULL DEFAULT 0,  -- carry-over movements: the week starts from them
    movements       integer NOT NULL DEFAULT 0,
    PRIMARY KEY (workshop_id, week_year, week_number)
);

CREATE FUNCTION workshop_movements_counted() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP = 'INSERT' THEN
        INSERT INTO workshop_week_sums AS s (workshop_id, week_year, week_number, given,
            given_gross, received, received_gross, fire, declared, declarations, movements)
        SELECT workshop_id, week_year, week_number,
               COALESCE(sum(pure_gold_grams) FILTER (WHERE type = 'DEPOSIT'), 0),
               COALESCE(sum(weight_grams) FILTER (WHERE type = 'DEPOSIT'), 0),
               COALESCE(sum(pure_gold_grams) FILTER (WHERE type IN ('OUTPUT', 'FIRE_LOSS')), 0),
               COALESCE(sum(weight_grams) FILTER (WHERE type IN ('OUTPUT', 'FIRE_LOSS')), 0),
               COALESCE(sum(pure_gold_grams) FILTER (WHERE type = 'FIRE_LOSS'), 0),
               COALESCE(sum(pure_gold_grams) FILTER (WHERE type = 'CARRY_FORWARD'), 0),
               count(*) FILTER (WHERE type = 'CARRY_FORWARD'), count(*)
        FROM changed GROUP BY 1, 2, 3
        ON CONFLICT (workshop_id, week_year, week_number) DO UPDATE SET
            given = s.given + EXCLUDED.given, given_gross = s.given_gross + EXCLUDED.given_gross,
            received = s.received + EXCLUDED.received,
            received_gross = s.received_gross + EXCLUDED.received_gross,
            fire = s.fire + EXCLUDED.fire, declared = s.declared + EXCLUDED.declared,
            declarations = s.declarations + EXCLUDED.declarations,
            movements = s.movements + EXCLUDED.movements;
    ELSE
        UPDATE workshop_week_sums s SET
            given = s.given - d.given, given_gross = s.given_gross - d.given_gross,
            received = s.received - d.received, received_gross = s.received_gross - d.received_gross,
            fire = s.fire - d.fire, declared = s.declared - d.declared,
            declarations = s.declarations - d.declarations, movements = s.movements - d.movements
        FROM (SELECT workshop_id, week_year, week_number,
                     COALESCE(sum(pure_gold_grams) FILTER (WHERE type = 'DEPOSIT'), 0) AS given,
                     COALESCE(sum(weight_grams) FILTER (WHERE type = 'DEPOSIT'), 0) AS given_gross,
                     COALESCE(sum(pure_gold_grams) FILTER (WHERE type IN ('OUTPUT', 'FIRE_LOSS')), 0)
                         AS received,
                     COALESCE(sum(weight_grams) FILTER (WHERE type IN ('OUTPUT', 'FIRE_LOSS')), 0)
                         AS received_gross,
                     COALESCE(sum(pure_gold_grams) FILTER (WHERE type = 'FIRE_LOSS'), 0) AS fire,
                     COALESCE(sum(pure_gold_grams) FILTER (WHERE type = 'CARRY_FORWARD'), 0)
                         AS declared,
                     count(*) FILTER (WHERE type = 'CARRY_FORWARD') AS declarations,
                     count(*) AS movements
              FROM changed GROUP BY 1, 2, 3) d
        WHERE s.workshop_id = d.workshop_id AND s.week_year = d.week_year
          AND s.week_number = d.week_number;
        DELETE FROM workshop_week_sums s WHERE s.movements = 0
          AND (s.workshop_id, s.week_year, s.week_number) IN
              (SELECT workshop_id, week_year, week_number FROM changed);
    END IF;
    RETURN NULL;
END
$$;
CREATE TRIGGER workshop_movements_added AFTER INSERT ON workshop_movements
    REFERENCING NEW TABLE AS changed FOR EACH STATEMENT
    EXECUTE FUNCTION workshop_movements_counted();
CREATE TRIGGER workshop_movements_removed AFTER DELETE ON workshop_movements
    REFERENCING OLD TABLE AS changed FOR EACH STATEMENT
    EXECUTE FUNCTION workshop_movements_counted();

INSERT INTO workshop_week_sums (workshop_id, week_year, week_number, given, given_gross, received,
                                received_gross, fire, declared, declarations, movements)
SELECT workshop_id, week_year, week_number,
       COALESCE(sum(pure_gold_grams) FILTER (WHERE type = 'DEPOSIT'), 0),
       COALESCE(sum(weight_grams) FILTER (WHERE type = 'DEPOSIT'), 0),
       COALESCE(sum(pure_gold_grams) FILTER (WHERE type IN ('OUTPUT', 'FIRE_LOSS')), 0),
       COALESCE(sum(weight_grams) FILTER (WHERE type IN ('OUTPUT', 'FIRE_LOSS')), 0),
       COALESCE(sum(pure_gold_grams) FILTER (WHERE type = 'FIRE_LOSS'), 0),
       COALESCE(sum(pure_gold_grams) FILTER (WHERE type = 'CARRY_FORWARD'), 0),
       count(*) FILTER (WHERE type = 'CARRY_FORWARD'), count(*)
FROM workshop_movements GROUP BY 1, 2, 3;
