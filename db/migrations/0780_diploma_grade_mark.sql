-- The mark a grade row carries when it is the one a diploma supplement
-- shows for its course ('T'), read by the diploma supplements and the final
-- grades file. The grade sheets write it; it is added only when missing,
-- since the grade-sheet windows work on the same table.

SET TERM ^ ;

EXECUTE BLOCK AS
BEGIN
  IF (NOT EXISTS (SELECT 1 FROM RDB$RELATION_FIELDS
                  WHERE RDB$RELATION_NAME = 'O_ATZIMES' AND RDB$FIELD_NAME = 'ATZ_UZ_DIPLOMA')) THEN
    EXECUTE STATEMENT 'ALTER TABLE O_ATZIMES ADD ATZ_UZ_DIPLOMA CHAR(1) DEFAULT ''F''';
END^

SET TERM ; ^
