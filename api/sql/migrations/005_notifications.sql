-- What the service tells a company: overdue debts, workshop movements, partner transactions,
-- summaries. Partner notifications carry the transaction they describe and its version, and a
-- later one may supersede an earlier one.
CREATE TABLE notifications (
    id                          uuid PRIMARY KEY DEFAULT gen_random_uuid(),
    company_id                  uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    type                        text NOT NULL CHECK (type ~ '^[A-Z][A-Z0-9_]*$'),
    title                       text NOT NULL DEFAULT '',
    body                        text NOT NULL DEFAULT '',
    severity                    text NOT NULL DEFAULT 'info'
                                CHECK (severity IN ('info', 'warning', 'critical')),
    payload                     jsonb NOT NULL DEFAULT '{}' CHECK (jsonb_typeof(payload) = 'object'),
    is_read                     boolean NOT NULL DEFAULT false,
    is_view_on_toast            boolean NOT NULL DEFAULT false,
    processed_at                timestamptz,
    processed_ref               text,
    version                     integer NOT NULL DEFAULT 1 CHECK (version >= 1),
    source_transaction_id       text,
    supersedes_notification_id  uuid REFERENCES notifications (id) ON DELETE SET NULL,
    created_at                  timestamptz NOT NULL DEFAULT now()
);
CREATE INDEX notifications_company_idx ON notifications (company_id, created_at DESC, id);
CREATE INDEX notifications_unread_idx ON notifications (company_id) WHERE NOT is_read;

-- Every writer's new notification reaches the company's open streams, in whichever service
-- process they are (delivered on commit).
CREATE FUNCTION notifications_announce() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    PERFORM pg_notify('brenvika_events', json_build_object(
        'kind', 'notification', 'company', NEW.company_id, 'id', NEW.id)::text);
    RETURN NEW;
END $$;
CREATE TRIGGER notifications_announce AFTER INSERT ON notifications
    FOR EACH ROW EXECUTE FUNCTION notifications_announce();

-- Rates the service keeps for the screens that need a currency other than the live ones, and
-- the gold price of the day.
CREATE TABLE exchange_rates (
    code        text PRIMARY KEY CHECK (code ~ '^[A-Z]{3}$'),
    buying      numeric NOT NULL CHECK (buying > 0),
    selling     numeric NOT NULL CHECK (selling > 0),
    updated_at  timestamptz NOT NULL DEFAULT now()
);
CREATE TABLE gold_prices (
    day         date PRIMARY KEY,
    gram_try    numeric NOT NULL CHECK (gram_try > 0),
    gram_usd    numeric NOT NULL CHECK (gram_usd > 0),
    oz_usd      numeric NOT NULL CHECK (oz_usd > 0),
    change_pct  numeric NOT NULL DEFAULT 0,
    updated_at  timestamptz NOT NULL DEFAULT now()
);
