#pragma once

#include "core/ui/DeleteRecord.h"
#include "core/ui/RecordEditing.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>

namespace kv::core {

// --- the rights string (7-character entries "16_TFTF") as the editor changes it

// The code of a right's label; empty when the label is not one of the 43.
QString RightCodeOfLabel(const QString& label);

// Rewrites the flags of the code's entry in place, or appends the entry.
// Entries of other codes, known or not, stay exactly as they were.
QString SetRightFlags(const QString& rights, const QString& code, const std::array<bool, 4>& flags);
// Cuts exactly the 7 characters of the code's entry.
QString RemoveRight(const QString& rights, const QString& code);
// The four flags (view, edit, new, delete) of the code's entry.
std::array<bool, 4> RightFlagsOf(const QString& rights, const QString& code);

// The labels of the rights the string holds and of those it does not, each
// list in alphabetical order.
struct RightsLists {
    QStringList chosen;
    QStringList unchosen;
};
RightsLists SplitRightsLists(const QString& rights);

// --- users, groups and the people a user is linked to

struct UserGroupItem {
    int isn = 0;
    QString name;
};

struct PersonItem {
    int isn = 0;
    QString fio; // surname, a blank and first name
};

struct UserRecord {
    int isn = 0;
    int group = 0;
    QString name; // readable
    QString rights;
    int teacher = 0;
    int student = 0;
    QString reportOut;
};

namespace tables {
const TableDef& N_USER(); // the columns the users window writes
} // namespace tables

// The user editor's record holds, beside the columns of N_USER, what was
// typed where the table keeps another form: the name (stored scrambled)
// and the new password with its confirmation (stored hashed; both empty:
// the stored password stays).
inline const QString TypedUserName = QStringLiteral("USER_NAME");
inline const QString TypedPassword = QStringLiteral("NEW_PASSWORD");
inline const QString TypedPasswordConfirmation = QStringLiteral("NEW_PASSWORD_CONFIRM");

// The readable name of a stored (scrambled) one.
QString ReadableUserName(const QVariant& stored);

// The rules of one user's editor, in their order: a new user is linked to
// a teacher or a student; a name is typed, not longer than the column; the
// password and its confirmation are alike. Inside the unit of work: no
// other user has the name, and "ADMIN" keeps its name; then the name is
// scrambled and a typed password hashed. A new user joins the group
// `groupOf` gives, with no rights. Nothing is logged.
kv::ui::EditorSpec UserEditorSpec(std::function<int()> groupOf);

// Why a user may not be deleted ("ADMIN" never is); empty when it may.
QString UserDeleteRefusal(int userIsn);
// Deleting a user: the question (No by default), the DELETE, nothing logged.
kv::ui::DeleteRequest UserDeleteRequest(int userIsn);

// The users-and-rights editor's reading of N_USER and its changes of the
// rights strings. Every change of a rights string reads the string as
// stored now, with the row locked, and writes it back in the same unit of
// work, committed at once; refusals and failures are shown through the
// prompts.
class UserRightsEditor {
public:
    static QList<UserGroupItem> groups();
    static QList<PersonItem> teachers();
    static QList<PersonItem> students();
    // The users of a group, by name.
    static QList<UserRecord> usersOfGroup(int group);
    static std::optional<UserRecord> user(int isn);

    static bool changeRightFlags(int userIsn, const QStringList& labels, const std::array<bool, 4>& flags);
    static bool removeRights(int userIsn, const QStringList& labels);
    // Replaces the user's whole rights string by the copied one.
    static bool pasteRights(int userIsn, const QString& memory);
};

} // namespace kv::core
