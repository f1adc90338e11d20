-- The accounting export: the accounts and posting texts it hands over, kept
-- in the settings row, and its mark on each payment allocation. A payment is
-- exported allocation by allocation, so money placed on an invoice after the
-- payment went out is exported by the next run instead of being lost behind
-- the payment's own mark.

ALTER TABLE N_ISI
  ADD KZQDEB_REKINS VARCHAR(30),
  ADD KZQKRED_REKINS VARCHAR(30),
  ADD KZQDEB_REKINS_PVN VARCHAR(30),
  ADD KZQKRED_REKINS_PVN VARCHAR(30),
  ADD KZQDEB_APMAKSA VARCHAR(30),
  ADD KZQKRED_APMAKSA VARCHAR(30),
  ADD KZQDEB_APMAKSA_PVN VARCHAR(30),
  ADD KZQKRED_APMAKSA_PVN VARCHAR(30),
  ADD KZQ_OPERACIJA VARCHAR(100),
  ADD KZQ_PAMATOJUMS VARCHAR(100),
  ADD KZQ_TIPS VARCHAR(100);

ALTER TABLE O_APMAKS_DT
  ADD KZQ_EXPORT CHAR(1);
