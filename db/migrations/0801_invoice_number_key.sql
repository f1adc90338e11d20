-- Series + number unique over all invoices (the rows were made unique by the
-- previous migration). A series' counter row comes with its first number.

ALTER TABLE O_PAVOUT_HD ADD CONSTRAINT UQ_O_PAVOUT_HD_SERIJA_NUMURS UNIQUE (SERIJA, NUMURS);
