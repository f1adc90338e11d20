-- Invoice numbers kept by the database: one counter per series, taken by a
-- relative update in one statement, so two workstations never get the same
-- number; and series + number unique over all invoices.
--
-- An empty series is stored as the empty text (never NULL), so that the
-- unique key of the next migration also covers invoices without a series.
-- Numbers that earlier, independent counters issued twice get the invoice's
-- key appended (the first invoice keeps its number), so the key can be
-- created; nothing else of such an invoice changes.

CREATE TABLE O_PAVOUT_SERIJA (
  SERIJA VARCHAR(20) NOT NULL PRIMARY KEY,
  TEKNR BIGINT DEFAULT 0 NOT NULL
);

UPDATE O_PAVOUT_HD SET SERIJA = '' WHERE SERIJA IS NULL;

UPDATE O_PAVOUT_HD H SET NUMURS = LEFT(H.NUMURS, 19 - CHAR_LENGTH(CAST(H.ISN AS VARCHAR(11)))) || '/' || H.ISN
  WHERE EXISTS (SELECT 1 FROM O_PAVOUT_HD E
                 WHERE E.SERIJA = H.SERIJA AND E.NUMURS = H.NUMURS AND E.ISN < H.ISN);

SET TERM ^ ;

CREATE TRIGGER O_PAVOUT_HD_BIU_SERIJA FOR O_PAVOUT_HD ACTIVE BEFORE INSERT OR UPDATE POSITION 5 AS
BEGIN
  IF (NEW.SERIJA IS NULL) THEN
    NEW.SERIJA = '';
END^

SET TERM ; ^
