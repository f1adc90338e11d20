-- The role of the college's workstation users on a server, as in the main
-- database: the migration runner grants it every dictionary table, and the
-- owner's upgrade of the main database gives it here to every user who
-- holds it there.
CREATE ROLE KOLVARA_DARBS;
