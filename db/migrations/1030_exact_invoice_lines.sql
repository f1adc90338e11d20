-- Invoice line money made exact. The price, quantity, surcharge or discount
-- and VAT rate of a line, a fee item's selling price and an automatic-invoice
-- template's amount were floating point, and the header totals were summed
-- in floating point before they were rounded, so a total that lands on half
-- a cent (3.50 at 21 % = 4.235) was rounded down. They become exact NUMERIC
-- columns with enough decimals for a net price worked back from a gross one
-- (123.45 at 21 % = 102.024793), and the totals of invoices written or
-- changed from now on are computed from the exact line values and rounded
-- once, half away from zero. An invoice already issued keeps its totals.
--
-- Four steps, each its own transaction (Firebird lets rows into a new
-- column only after the column's commit, and a routine is best changed and
-- used in separate transactions):
--   1030 adds the exact columns beside the old ones, the exact arithmetic,
--        and lets the totals procedure stop reading the old columns;
--   1031 copies the values over and puts the exact columns in the old ones'
--        places;
--   1032 computes the totals from the exact columns;
--   1033 leaves the totals of the invoices already issued as they are.

ALTER TABLE O_PAVOUT_DT
  ADD CENA_X NUMERIC(18,6),
  ADD DAUDZUMS_X NUMERIC(18,4),
  ADD ATLAIDE_X NUMERIC(18,4),
  ADD NODOKLIS_X NUMERIC(18,4);

ALTER TABLE N_PRECE ADD PARDCENA1_X NUMERIC(18,6);

ALTER TABLE O_AUTOREKINI ADD SUMMA_X NUMERIC(18,6);

CREATE EXCEPTION KV_SUMMA_PAR_LIELU 'Rēķina rindas cena, daudzums vai procenti ir pārāk lieli, lai summu aprēķinātu';

SET TERM ^ ;

-- (": X": a PSQL variable, spaced so the migration runner does not take it
-- for a parameter.)

-- X × 10^6 as a whole number, exactly (X has at most six decimals); NULL is 0.
-- CAST to BIGINT rounds, so the whole part is taken by rounding and the
-- rest, below one half, is scaled on its own: no step can overflow.
CREATE FUNCTION KV_MIKRO (X NUMERIC(18,6)) RETURNS BIGINT
AS
DECLARE W BIGINT;
BEGIN
  IF (X IS NULL) THEN
    RETURN 0;
  W = CAST(X AS BIGINT);
  RETURN W * 1000000 + CAST((X - W) * 1000000 AS BIGINT);
END^

-- A non-negative whole number held as eight digits of base 10^6 (M0 the
-- lowest), multiplied by a factor below 10^12. Every partial product stays
-- below 10^13, far inside 64 bits; a result that would not fit eight digits
-- is refused.
CREATE PROCEDURE KV_LIMBS_MUL (L0 BIGINT, L1 BIGINT, L2 BIGINT, L3 BIGINT, L4 BIGINT, L5 BIGINT, L6 BIGINT,
                               L7 BIGINT, F BIGINT)
RETURNS (M0 BIGINT, M1 BIGINT, M2 BIGINT, M3 BIGINT, M4 BIGINT, M5 BIGINT, M6 BIGINT, M7 BIGINT)
AS
DECLARE F0 BIGINT;
DECLARE F1 BIGINT;
DECLARE C BIGINT;
BEGIN
  IF (F < 0 OR F >= 1000000000000) THEN
    EXCEPTION KV_SUMMA_PAR_LIELU;
  F0 = MOD(F, 1000000);
  F1 = F / 1000000;
  M0 = L0 * F0;             C = M0 / 1000000; M0 = M0 - C * 1000000;
  M1 = L1 * F0 + L0 * F1 + C; C = M1 / 1000000; M1 = M1 - C * 1000000;
  M2 = L2 * F0 + L1 * F1 + C; C = M2 / 1000000; M2 = M2 - C * 1000000;
  M3 = L3 * F0 + L2 * F1 + C; C = M3 / 1000000; M3 = M3 - C * 1000000;
  M4 = L4 * F0 + L3 * F1 + C; C = M4 / 1000000; M4 = M4 - C * 1000000;
  M5 = L5 * F0 + L4 * F1 + C; C = M5 / 1000000; M5 = M5 - C * 1000000;
  M6 = L6 * F0 + L5 * F1 + C; C = M6 / 1000000; M6 = M6 - C * 1000000;
  M7 = L7 * F0 + L6 * F1 + C; C = M7 / 1000000; M7 = M7 - C * 1000000;
  IF (C <> 0 OR L7 * F1 <> 0) THEN
    EXCEPTION KV_SUMMA_PAR_LIELU;
END^

-- One invoice line's amount, exactly, as eight signed digits of base 10^6
-- in units of 10^-22: price × quantity × (1 + surcharge/100), and with
-- AR_PVN 1 also × (1 + VAT/100). (Price 6 decimals, quantity 4, each
-- factor 1 + percent/100 six: 22 in all.) Empty values count as 0.
CREATE PROCEDURE KV_LINE_LIMBS (CENA NUMERIC(18,6), DAUDZUMS NUMERIC(18,4), ATLAIDE NUMERIC(18,4),
                                NODOKLIS NUMERIC(18,4), AR_PVN SMALLINT)
RETURNS (L0 BIGINT, L1 BIGINT, L2 BIGINT, L3 BIGINT, L4 BIGINT, L5 BIGINT, L6 BIGINT, L7 BIGINT)
AS
DECLARE C BIGINT;
DECLARE D BIGINT;
DECLARE A BIGINT;
DECLARE N BIGINT;
DECLARE S INTEGER;
BEGIN
  C = KV_MIKRO(CENA);
  D = KV_MIKRO(DAUDZUMS) / 100;
  A = 1000000 + KV_MIKRO(ATLAIDE) / 100;
  N = 1000000;
  IF (AR_PVN = 1) THEN
    N = 1000000 + KV_MIKRO(NODOKLIS) / 100;
  S = SIGN(C) * SIGN(D) * SIGN(A) * SIGN(N);
  C = ABS(C);
  L0 = MOD(C, 1000000);
  L1 = MOD(C / 1000000, 1000000);
  L2 = C / 1000000000000;
  L3 = 0; L4 = 0; L5 = 0; L6 = 0; L7 = 0;
  EXECUTE PROCEDURE KV_LIMBS_MUL (L0, L1, L2, L3, L4, L5, L6, L7, ABS(D))
    RETURNING_VALUES L0, L1, L2, L3, L4, L5, L6, L7;
  EXECUTE PROCEDURE KV_LIMBS_MUL (L0, L1, L2, L3, L4, L5, L6, L7, ABS(A))
    RETURNING_VALUES L0, L1, L2, L3, L4, L5, L6, L7;
  EXECUTE PROCEDURE KV_LIMBS_MUL (L0, L1, L2, L3, L4, L5, L6, L7, ABS(N))
    RETURNING_VALUES L0, L1, L2, L3, L4, L5, L6, L7;
  L0 = S * L0; L1 = S * L1; L2 = S * L2; L3 = S * L3;
  L4 = S * L4; L5 = S * L5; L6 = S * L6; L7 = S * L7;
END^

-- A sum of such amounts (each digit summed on its own, any sign) rounded to
-- DEC decimals (2 or 3), half away from zero, as a whole number of units of
-- 10^-DECIMALS.
CREATE PROCEDURE KV_LIMBS_ROUND (L0 BIGINT, L1 BIGINT, L2 BIGINT, L3 BIGINT, L4 BIGINT, L5 BIGINT, L6 BIGINT,
                                 L7 BIGINT, DECIMALS SMALLINT)
RETURNS (UNITS BIGINT)
AS
DECLARE C BIGINT;
DECLARE NEG SMALLINT = 0;
DECLARE PASS SMALLINT = 0;
DECLARE P BIGINT;
DECLARE W BIGINT;
BEGIN
  -- the digits brought into 0 .. 10^6 - 1 with the sign left in the top one;
  -- a negative sum is negated and brought in once more
  WHILE (PASS < 2) DO
  BEGIN
    C = L0 / 1000000; IF (L0 < C * 1000000) THEN C = C - 1; L0 = L0 - C * 1000000; L1 = L1 + C;
    C = L1 / 1000000; IF (L1 < C * 1000000) THEN C = C - 1; L1 = L1 - C * 1000000; L2 = L2 + C;
    C = L2 / 1000000; IF (L2 < C * 1000000) THEN C = C - 1; L2 = L2 - C * 1000000; L3 = L3 + C;
    C = L3 / 1000000; IF (L3 < C * 1000000) THEN C = C - 1; L3 = L3 - C * 1000000; L4 = L4 + C;
    C = L4 / 1000000; IF (L4 < C * 1000000) THEN C = C - 1; L4 = L4 - C * 1000000; L5 = L5 + C;
    C = L5 / 1000000; IF (L5 < C * 1000000) THEN C = C - 1; L5 = L5 - C * 1000000; L6 = L6 + C;
    C = L6 / 1000000; IF (L6 < C * 1000000) THEN C = C - 1; L6 = L6 - C * 1000000; L7 = L7 + C;
    IF (L7 < 0 AND PASS = 0) THEN
    BEGIN
      NEG = 1;
      L0 = -L0; L1 = -L1; L2 = -L2; L3 = -L3; L4 = -L4; L5 = -L5; L6 = -L6; L7 = -L7;
      PASS = 1;
    END
    ELSE
      PASS = 2;
  END
  -- units of 10^-22: the whole units of 10^-18 are the digits from L3 up
  IF (L7 <> 0 OR L6 <> 0) THEN
    EXCEPTION KV_SUMMA_PAR_LIELU;
  W = L3 + L4 * 1000000 + L5 * 1000000000000;
  P = 100;
  IF (DECIMALS = 3) THEN
    P = 10;
  UNITS = W / P;
  -- half away from zero: what lies below L3 only adds to the remainder
  IF (MOD(W, P) * 2 >= P) THEN
    UNITS = UNITS + 1;
  IF (NEG = 1) THEN
    UNITS = -UNITS;
END^

-- One line's amount rounded to DECIMALS decimals (2 or 3): with AR_PVN 1 the
-- gross amount, else the net; with a quantity of 1 the unit price.
CREATE FUNCTION KV_LINE_AMOUNT (CENA NUMERIC(18,6), DAUDZUMS NUMERIC(18,4), ATLAIDE NUMERIC(18,4),
                                NODOKLIS NUMERIC(18,4), AR_PVN SMALLINT, DECIMALS SMALLINT)
RETURNS NUMERIC(18,3)
AS
DECLARE L0 BIGINT; DECLARE L1 BIGINT; DECLARE L2 BIGINT; DECLARE L3 BIGINT;
DECLARE L4 BIGINT; DECLARE L5 BIGINT; DECLARE L6 BIGINT; DECLARE L7 BIGINT;
DECLARE U BIGINT;
BEGIN
  EXECUTE PROCEDURE KV_LINE_LIMBS (CENA, DAUDZUMS, ATLAIDE, NODOKLIS, AR_PVN)
    RETURNING_VALUES L0, L1, L2, L3, L4, L5, L6, L7;
  EXECUTE PROCEDURE KV_LIMBS_ROUND (L0, L1, L2, L3, L4, L5, L6, L7, DECIMALS) RETURNING_VALUES U;
  IF (DECIMALS = 3) THEN
    RETURN U * 0.001;
  RETURN U * 0.01;
END^

-- While the columns change places the totals are left as they stand.
ALTER PROCEDURE KV_PAVOUT_TOTALS (HD INTEGER)
RETURNS (KOPSUMMA NUMERIC(18,2), BEZPVNSUMMA NUMERIC(18,2), PVNSUMMA NUMERIC(18,2))
AS
BEGIN
  SELECT KOPSUMMA, BEZPVNSUMMA, PVNSUMMA FROM O_PAVOUT_HD WHERE ISN = : HD
    INTO KOPSUMMA, BEZPVNSUMMA, PVNSUMMA;
  SUSPEND;
END^

SET TERM ; ^
