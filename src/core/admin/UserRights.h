#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <array>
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

// What the editor's fields hold. The password fields are never filled from
// the stored value: both empty means "leave the password as it is".
struct UserInput {
    QString name;
    QString password;
    QString confirmation;
    int teacher = 0;
    int student = 0;
    QString reportOut;
};

// The users-and-rights editor's work on N_USER. Every change acts on the user
// with the given key, read afresh, and is committed at once; refusals and
// failures are shown through the prompts.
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

    enum class Focus { None, Name, Teacher, Password };
    struct Result {
        bool ok = false;
        int isn = 0;
        Focus focus = Focus::None;
    };
    static Result saveUser(int userIsn, const UserInput& input);
    static Result addUser(int groupIsn, const UserInput& input);
    // Asks first; the administrator "ADMIN" is never deleted.
    static bool deleteUser(int userIsn);
};

} // namespace kv::core
