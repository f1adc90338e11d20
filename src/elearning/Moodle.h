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
};

MoodleCredentials ReadMoodleCredentials(kv::db::Transaction& tr);
// Writes both values (the password sealed). False when no installation key
// can be read or made: the password is then not stored at all.
bool SaveMoodleCredentials(kv::db::Transaction& tr, const MoodleCredentials& credentials);

// The exchange step: the platform leaves any exchange out.
void RunMoodleExchange();

// The grade-item picker the grade-sheet list calls.
class MoodleAssignmentPicker : public kv::core::AssignmentPicker {
public:
    kv::core::AssignmentChoice pickAssignment(QWidget* owner) override;
};

} // namespace kv::elearning
