-- Allocations of payments that an earlier version marked as exported as a
-- whole keep that mark (the column came in the previous migration).

UPDATE O_APMAKS_DT SET KZQ_EXPORT =
  (SELECT H.KZQ_EXPORT FROM O_APMAKS_HD H WHERE H.ISN = O_APMAKS_DT.ISAPMAKSHD);
