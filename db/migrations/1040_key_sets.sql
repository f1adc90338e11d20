-- The keys a statement is restricted to when they are more than one IN list
-- takes (a whole college ticked in the student list). Each transaction sees
-- only its own rows, and they go with it; KOPA tells apart the sets one
-- transaction holds at once. The workstation role gets its rights on it as on
-- every table.

CREATE GLOBAL TEMPORARY TABLE KV_ATSLEGAS (
  KOPA INTEGER NOT NULL,
  ATSLEGA INTEGER NOT NULL,
  CONSTRAINT PK_KV_ATSLEGAS PRIMARY KEY (KOPA, ATSLEGA)
) ON COMMIT DELETE ROWS;
