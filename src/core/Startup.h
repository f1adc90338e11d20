#pragma once

#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::core {

// The institution's details the start-up reads from the settings row (empty
// on a new database).
struct InstitutionDetails {
    QString name;
    QString regNr;
    QString regNrEducation;
};

// The start-up work of the main window in `tr`, without committing: the
// institution's details (the settings row and every placeholder on a new
// database), the placeholders of rooms and fee items, the steps subsystems
// added to the registry (Registry::addStartupStep; each works in the
// start-up's transaction and never commits) and the semester migration.
// Each part makes only what it finds missing; a workstation starting at the
// same moment, making the same rows, is waited for and its rows are taken.
InstitutionDetails StartupWork(kv::db::Transaction& tr);

// StartupWork on the session as ONE unit of work, committed; then the
// session learns the institution's details. On any error nothing of it stays
// and the error passes on.
void RunStartupWork();

// The session learns the institution's details as the settings row holds
// them now (the settings were just saved); a database error passes on.
void RefreshInstitutionDetails();

} // namespace kv::core
