-- The sheet number of a grade row becomes a whole number. Firebird cannot
-- turn a text column into a number, so the number gets a column of its own
-- here, is filled from the text by the next migration (a column added in a
-- transaction can only be written after its commit), and takes the old
-- column's name there.

ALTER TABLE O_ATZIMES ADD LAPAS_NR_SK INTEGER;
