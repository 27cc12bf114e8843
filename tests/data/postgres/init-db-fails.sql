-- The second statement fails; nothing after it may run.
CREATE TABLE before_failure (id integer PRIMARY KEY);
INSERT INTO no_such_table VALUES (1);
CREATE TABLE after_failure (id integer PRIMARY KEY);
