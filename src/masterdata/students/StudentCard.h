#pragma once

// The student card's rules without widgets: starting values of a new
// student, what a copy leaves out, the ordered checks of a save, the web
// password's hashing and change record, and the lists the card offers.
//
//   auto state = std::make_shared<StudentSaveState>();
//   kv::ui::RecordEditing e(StudentEditorSpec(state));
//   e.open(-17); StudentOpened(e, *state);     // a copy of student 17, not stored yet
//   e.record()["PERS_KODS"] = "010101-12345";
//   if (e.save().ok) AnnounceStudentSaved(*state, nullptr);

#include "core/ui/RecordEditing.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QWidget;

namespace kv::masterdata {

// What one save of the card leaves to be done once the row is committed.
struct StudentSaveState {
    // WWW_PASWORD as the card loaded it.
    QString savedWebPassword;
    // A new password in clear text, to be mailed after the commit; empty: none.
    QString newPassword;
    QString mailTo;
    // The stored password differs from the one loaded (the change was logged).
    bool passwordChanged = false;
    // The save inserts the row (a new student or a copy).
    bool inserting = false;
};

// The card's table, starting values, checks (in their order), hashing and log rows.
kv::ui::EditorSpec StudentEditorSpec(std::shared_ptr<StudentSaveState> state);

// After RecordEditing::open: a copy drops the columns that belong to one
// person; the loaded web password is remembered.
void StudentOpened(kv::ui::RecordEditing& editing, StudentSaveState& state);

// Whether a stored value counts as the hashed form (32 lower-case hex digits, ":", salt).
bool IsHashedWebPassword(const QString& value);
// "Web Parole": a new random password when the field is empty; nothing (and
// the caller tells the user to clear the field first) when it holds one.
std::optional<QString> NewWebPassword(const QString& current);
inline const QString ClearOldPasswordMessage = QStringLiteral("Sākumā izdzēšat veco paroli !!!");
inline const QString PasswordChangedMessage = QStringLiteral("Tika mainīta studenta Web piekļuves parole !!!");

// After a committed save: mails a new password to the student (the password
// only in the body), tells the user when it could not be mailed, and
// announces a changed password. Clears what was pending.
void AnnounceStudentSaved(StudentSaveState& state, QWidget* parent);

// One semester offered for a programme and study year.
struct SemesterChoice {
    int isn = 0;
    QString text; // "1-2023/2024-name", at most 50 characters
};
// The semesters of the programme (and those of no programme) in that study
// year, latest year first, then by semester number.
QList<SemesterChoice> SemesterChoices(int programmeIsn, const QString& studyYear);

// The values already stored in a column that the card offers as suggestions.
// Only the columns the card names are accepted (others give an empty list).
QStringList KnownValues(const QString& column);

// The ten levels of previous education; the stored value is the position.
const QStringList& EducationLevels();
// The position the level list shows for a stored value (0 … 9; out of range is clamped).
int EducationLevelShown(const QVariant& stored);
// What a save stores for the level chosen at `position` (-1: none): a list
// left on what it showed keeps the stored value exactly, also one it cannot show.
QVariant EducationLevelToStore(const QVariant& stored, int position);

// The card's flag columns: some hold the texts "1"/"0", others the numbers 1/0.
enum class FlagKind { Text, Number };
// Whether a stored flag shows ticked.
bool FlagIsOn(const QVariant& stored, FlagKind kind);
// What a save stores for a flag: its value changes only when the tick does,
// so an untouched box keeps whatever was stored (NULL included).
QVariant FlagToStore(const QVariant& stored, FlagKind kind, bool ticked);

} // namespace kv::masterdata
