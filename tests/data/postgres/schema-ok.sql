-- A small schema standing in for the API service's.
CREATE TABLE fixture_marker (
    id   integer PRIMARY KEY,
    note text NOT NULL
);
INSERT INTO fixture_marker VALUES (1, 'Gümüş ölçüm ışık ĞÜŞİÖÇ');
