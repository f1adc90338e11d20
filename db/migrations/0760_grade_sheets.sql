-- Grade sheets: the columns a grade row needs beyond its mark (deadline and
-- hand-in date of the work, whether the mark goes into the diploma
-- supplement, the e-learning assignment and grade item linked to the sheet,
-- whether the course was passed in time and the study year that refers to).

ALTER TABLE O_ATZIMES
  ADD TERMINS DATE,
  ADD IESUT_DAT DATE,
  ADD ATZ_UZ_DIPLOMA CHAR(1),
  ADD MDL_ASSIGN INTEGER,
  ADD MDL_GRADE INTEGER,
  ADD IRTERMINA CHAR(1),
  ADD TERM_MAC_GADS VARCHAR(9);

-- The sheet list filters by the day of the mark; the grade window and the
-- sheet creation find a group's rows by semester and study year.
CREATE INDEX O_ATZIMES_DATUMS ON O_ATZIMES (DATUMS);
CREATE INDEX O_ATZIMES_SEM_GADS ON O_ATZIMES (ISSEMESTRIS, MAC_GADS);
