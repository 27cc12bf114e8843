-- Receipt printers of a company, keyed by the id the interface made for each (a UUID). The
-- configuration is kept as the interface sent it, less any key the service does not know.
CREATE TABLE printer_configs (
    company_id  uuid NOT NULL REFERENCES companies (id) ON DELETE CASCADE,
    id          uuid NOT NULL,
    config      jsonb NOT NULL CHECK (jsonb_typeof(config) = 'object'),
    is_default  boolean NOT NULL DEFAULT false,
    created_at  timestamptz NOT NULL DEFAULT now(),
    updated_at  timestamptz NOT NULL DEFAULT now(),
    PRIMARY KEY (company_id, id)
);
-- One default printer per company at most; the service keeps it at exactly one while any exist.
CREATE UNIQUE INDEX printer_configs_one_default ON printer_configs (company_id) WHERE is_default;
