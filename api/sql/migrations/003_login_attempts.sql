-- Sign-in attempts per client address and account (or typed name when no account has it), kept
-- here rather than in a service process so that every process on this database counts alike.
CREATE TABLE login_attempts (
    client        text NOT NULL,
    identity      text NOT NULL,
    attempts      integer NOT NULL CHECK (attempts >= 0),
    window_start  timestamptz NOT NULL,
    locked_until  timestamptz,
    PRIMARY KEY (client, identity)
);
CREATE INDEX login_attempts_identity_idx ON login_attempts (identity);
