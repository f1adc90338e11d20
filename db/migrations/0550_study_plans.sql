-- Study plans and the student import: the course's code, name and
-- description copied into each plan row, the school a course was credited
-- from at its full width, the semester number a new plan row takes from its
-- semester row, and the lookups the order builder and the status test run
-- for every imported or listed student.
--
-- Columns are added only when missing, since the student card's plan tab
-- reads the same table.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'O_STUDPLANI' AND RDB$FIELD_NAME = 'KODS')) THEN
    EXECUTE STATEMENT 'ALTER TABLE O_STUDPLANI ADD KODS VARCHAR(30)';
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'O_STUDPLANI' AND RDB$FIELD_NAME = 'GNOS')) THEN
    EXECUTE STATEMENT 'ALTER TABLE O_STUDPLANI ADD GNOS VARCHAR(250)';
  -- the course's code, a blank and its name
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'O_STUDPLANI' AND RDB$FIELD_NAME = 'APRAKSTS')) THEN
    EXECUTE STATEMENT 'ALTER TABLE O_STUDPLANI ADD APRAKSTS VARCHAR(300)';
END^

SET TERM ; ^

ALTER TABLE O_STUDPLANI ALTER COLUMN PARS_SKOLA TYPE VARCHAR(250);

SET TERM ^ ;

-- A plan row is written with its semester row; the plan grid needs the
-- semester number as well, so a row that comes without one takes it from
-- that semester row (0 when there is none).
CREATE TRIGGER O_STUDPLANI_BI_SEMESTRIS FOR O_STUDPLANI ACTIVE BEFORE INSERT POSITION 10 AS
BEGIN
  IF (NEW.SEMESTRIS IS NULL) THEN
    NEW.SEMESTRIS = COALESCE((SELECT SEMESTRIS FROM N_SEMESTRI WHERE ISN = NEW.ISSEMESTRIS), 0);
END^

SET TERM ; ^

CREATE INDEX O_PAVELE_HD_DATNUM ON O_PAVELE_HD (DATUMS, NUMURS);

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$INDEX_SEGMENTS s JOIN RDB$INDICES i ON i.RDB$INDEX_NAME = s.RDB$INDEX_NAME
                  WHERE i.RDB$RELATION_NAME = 'O_PAVELE_DT' AND s.RDB$FIELD_NAME = 'ISSTUDENTS'
                    AND s.RDB$FIELD_POSITION = 0)) THEN
    EXECUTE STATEMENT 'CREATE INDEX O_PAVELE_DT_STUD ON O_PAVELE_DT (ISSTUDENTS)';
END^

SET TERM ; ^
