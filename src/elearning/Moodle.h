#pragma once

// The Moodle account of the settings row: the user name in clear, the
// password sealed with the installation key (the incoming-mail password's
// sealing), and the picker of a Moodle grade item. Nothing is exchanged
// with Moodle.

#include "core/AssignmentPicker.h"

#include <QString>

namespace kv::db {
class Transaction;
}

namespace kv::elearning {

struct MoodleCredentials {
    QString userName;
    QString password;
    bool passwordReadable = true; // false: sealed with a key this workstation lacks
    // The two columns as stored when read: a save writes only over these.
    QString storedUserName;
    QString storedPassword;
};

MoodleCredentials ReadMoodleCredentials(kv::db::Transaction& tr);

enum class MoodleSave {
    Saved,
    Unchanged,        // nothing the user changed: nothing written
    ChangedMeanwhile, // another workstation saved the settings since they were read
    NoKey,            // the password cannot be sealed: nothing written
};
// Writes what the user changed against what the window read (`shown`), and
// only while the columns still hold what was read: a password this
// workstation could not read and the user did not retype is never written,
// so the shared password stays for every workstation. An older clear
// password is sealed by the save even when unchanged.
MoodleSave SaveMoodleChanges(kv::db::Transaction& tr, const MoodleCredentials& shown, const QString& userName,
                             const QString& password);

// The exchange step: the platform leaves any exchange out.
void RunMoodleExchange();

// The grade-item picker the grade-sheet list calls.
class MoodleAssignmentPicker : public kv::core::AssignmentPicker {
public:
    kv::core::AssignmentChoice pickAssignment(QWidget* owner) override;
};

} // namespace kv::elearning
