-- Sheet numbers were kept as text and compared as text, so a row typed as
-- "01" or " 2" belonged to no sheet the windows could choose. Each text that
-- is a whole number (blanks around it ignored) becomes that number; a row
-- without one belongs to sheet 0, as before. A text that is no whole number
-- acted as sheet 0 already; it is left empty now and kept, word for word, in
-- the operation log of its row, so nothing a user typed is lost.

SET TERM ^ ;

-- (": ROW_KEY": a PSQL variable, spaced so the migration runner does not take
-- it for a parameter)

EXECUTE BLOCK AS
  DECLARE ROW_KEY INTEGER;
  DECLARE SHEET VARCHAR(30);
BEGIN
  FOR SELECT ISN, TRIM(LAPAS_NR) FROM O_ATZIMES WHERE LAPAS_NR IS NOT NULL AND TRIM(LAPAS_NR) <> ''
      INTO ROW_KEY, SHEET DO
  BEGIN
    IF (SHEET SIMILAR TO '[0-9]{1,9}') THEN
      UPDATE O_ATZIMES SET LAPAS_NR_SK = CAST(: SHEET AS INTEGER) WHERE ISN = : ROW_KEY;
    ELSE
      INSERT INTO O_OPERACIJAS (TAUSTINS, IEVDAT, IEVLAIKS, DATUMS, NUMURS, BAZE, ISN_BAZE, PIEZIMES)
        VALUES ('L', CURRENT_DATE, SUBSTRING(CAST(CURRENT_TIME AS VARCHAR(20)) FROM 1 FOR 8), CURRENT_TIMESTAMP,
                'LAPAS_NR', 'O_ATZIMES', : ROW_KEY,
                SUBSTRING('Lapas Nr. nav vesels skaitlis, dzēsts: ' || : SHEET FROM 1 FOR 100));
  END
END^

SET TERM ; ^

ALTER TABLE O_ATZIMES DROP LAPAS_NR;
ALTER TABLE O_ATZIMES ALTER COLUMN LAPAS_NR_SK TO LAPAS_NR;
ALTER TABLE O_ATZIMES ALTER COLUMN LAPAS_NR POSITION 13;
