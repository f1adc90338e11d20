-- Every invoice's totals counted again from its exact lines. An invoice
-- whose lines cannot be counted (amounts far beyond any tuition) keeps the
-- totals it had, so the upgrade never stops on one such row.

SET TERM ^ ;

EXECUTE BLOCK AS
DECLARE H INTEGER;
DECLARE K NUMERIC(18,2);
DECLARE B NUMERIC(18,2);
DECLARE P NUMERIC(18,2);
BEGIN
  FOR SELECT ISN FROM O_PAVOUT_HD INTO H DO
  BEGIN
    SELECT KOPSUMMA, BEZPVNSUMMA, PVNSUMMA FROM KV_PAVOUT_TOTALS(: H) INTO K, B, P;
    UPDATE O_PAVOUT_HD SET KOPSUMMA = : K, BEZPVNSUMMA = : B, PVNSUMMA = : P WHERE ISN = : H;
    WHEN ANY DO
    BEGIN
    END
  END
END^

SET TERM ; ^
