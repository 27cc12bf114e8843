-- The second statement fails; nothing of it may remain.
CREATE TABLE before_failure (id integer PRIMARY KEY);
INSERT INTO no_such_table VALUES (1);
CREATE TABLE after_failure (id integer PRIMARY KEY);
