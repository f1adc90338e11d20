-- The role of a college's workstation users on a server database. The
-- migration runner grants it every table, view, generator, procedure and
-- exception after each migration, so later tables are covered as well.
-- A workstation user gets it with: GRANT KOLVARA_DARBS TO <user>;
CREATE ROLE KOLVARA_DARBS;
