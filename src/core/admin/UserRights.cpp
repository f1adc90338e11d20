/*
 * Reads users, groups and linked people, and changes the rights string kept for each user in
 * IESPEJAS. The string functions work on plain text; editRights applies them label by label, and
 * changeStoredRights wraps the result in one locked read and write, a path that pasting shares.
 * Plain reads go through the main form's transaction instead. User names lie scrambled in GNOS, so
 * they are unscrambled before being sorted or compared with ADMIN. UserEditorSpec supplies the
 * checks and conversions for saving a user.
 */
#include "core/admin/UserRights.h"

#include "core/Passwords.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "core/ui/WriteFailure.h"
#include "platform/db/Connection.h"
#include "platform/prompts/Prompts.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <functional>

namespace kv::core {

using kv::db::Query;

namespace {

// Two characters of code, an underscore and four T/F flags. SetRightFlags and RemoveRight cut this
// fixed length, so a code of another length would make them cut into the neighbouring entry or
// leave a remainder.
constexpr int kEntryLength = 7; // "16_TFTF"
const QString kAdmin = QStringLiteral("ADMIN");

kv::db::Transaction& tr() { return MainFormDati().STUDENTS_DB_TRAN; }

// Latvian collation places letters such as Č and Š by the alphabet; comparing the strings directly
// would order them by character code, after Z.
void sortLatvian(QStringList& list)
{
    QCollator collator(QLocale(QLocale::Latvian, QLocale::Latvia));
    std::sort(list.begin(), list.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

void say(const QString& text, kv::Prompts::Icon icon = kv::Prompts::Icon::Warning)
{
    kv::prompts().message(text, icon);
}

const QString kUserSelect = QStringLiteral(
    "SELECT ISN, ISUSERGROUP, GNOS, IESPEJAS, ISPASNIEDZEJS, ISSTUDENTS, REPORT_OUT FROM N_USER");

UserRecord toUser(const kv::db::RowSet& rs, int row)
{
    UserRecord u;
    u.isn = rs.value(row, QStringLiteral("ISN")).toInt();
    u.group = rs.value(row, QStringLiteral("ISUSERGROUP")).toInt();
    u.name = UnscrambleUserName(rs.value(row, QStringLiteral("GNOS")).toByteArray());
    u.rights = rs.value(row, QStringLiteral("IESPEJAS")).toString();
    u.teacher = rs.value(row, QStringLiteral("ISPASNIEDZEJS")).toInt();
    u.student = rs.value(row, QStringLiteral("ISSTUDENTS")).toInt();
    u.reportOut = rs.value(row, QStringLiteral("REPORT_OUT")).toString();
    return u;
}

// The cut to width applies to the joined text, so a very long surname can push the first name out.
QList<PersonItem> people(const QString& table, int width)
{
    // the table name comes from the two callers below, never from input
    const kv::db::RowSet rs = Query::select(
        tr(), QStringLiteral("SELECT ISN, VARDS, UZVARDS FROM %1 ORDER BY UZVARDS, VARDS").arg(table));
    QList<PersonItem> list;
    for (int i = 0; i < rs.size(); ++i) {
        const QString fio = rs.value(i, QStringLiteral("UZVARDS")).toString() + u' ' + rs.value(i, QStringLiteral("VARDS")).toString();
        list.append({rs.value(i, QStringLiteral("ISN")).toInt(), fio.left(width)});
    }
    return list;
}

const QString kMismatch = QStringLiteral("Parole un tās apstiprinājums nesakrīt !!!");
const QString kDuplicate = QStringLiteral("Šāds lietotājs jau ir reģistrēts sistēmā !!!");
const QString kTooLong = QStringLiteral("Lietotāja vārds nedrīkst būt garāks par %1 simboliem !!!").arg(kMaxUserNameLength);
const QString kNotFound = QStringLiteral("Lietotājs nav atrasts !!!");

// A rights string changed as stored now: read with the row locked (another
// workstation changing it meanwhile is told, never overwritten) and written
// in the same unit of work.
bool changeStoredRights(int userIsn, const std::function<QString(const QString&)>& change)
{
    try {
        // The select runs in this unit's transaction, not in tr(), because the lock has to be held
        // by the transaction that makes the update. A string that comes out unchanged is not
        // written or committed, yet still counts as success.
        kv::db::UnitOfWork work(MainFormDati().STUDENTS_DB);
        const kv::db::RowSet rs = Query::select(work.transaction(),
            QStringLiteral("SELECT IESPEJAS FROM N_USER WHERE ISN=:ISN WITH LOCK"), {{QStringLiteral("ISN"), userIsn}});
        if (rs.isEmpty()) {
            say(kNotFound);
            return false;
        }
        const QString stored = rs.value(0, QStringLiteral("IESPEJAS")).toString();
        const QString rights = change(stored);
        if (rights != stored) {
            Query::execute(work.transaction(), QStringLiteral("UPDATE N_USER SET IESPEJAS=:R WHERE ISN=:ISN"),
                           {{QStringLiteral("R"), rights}, {QStringLiteral("ISN"), userIsn}});
            work.commit();
        }
        return true;
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(nullptr, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e),
                                   QStringLiteral("Datus izmainīt neizdevās !!!"));
        return false;
    }
}

} // namespace

QString RightCodeOfLabel(const QString& label)
{
    for (const RightInfo& r : AllRights())
        if (r.label == label)
            return r.code;
    return {};
}

// For "15_TTTT16_TFTF" and code 16 the entry is found at 7: the first 7 characters stay, the new
// entry follows, and the rest resumes at 14, here empty. Flags are only T or F, so the search for
// "16_" cannot match inside another well-formed entry.
QString SetRightFlags(const QString& rights, const QString& code, const std::array<bool, 4>& flags)
{
    const QString entry = RightsEntry(code, flags[0], flags[1], flags[2], flags[3]);
    const qsizetype at = rights.indexOf(code + u'_');
    if (at < 0)
        return rights + entry;
    return rights.left(at) + entry + rights.mid(at + kEntryLength);
}

QString RemoveRight(const QString& rights, const QString& code)
{
    const qsizetype at = rights.indexOf(code + u'_');
    if (at < 0)
        return rights;
    return rights.left(at) + rights.mid(at + kEntryLength);
}

// For "16_TFTF" at 0 the flags are read from positions 3 to 6, giving true, false, true, false. A
// code without an entry gives four false values, and a string that ends early gives false for the
// flags it lacks.
std::array<bool, 4> RightFlagsOf(const QString& rights, const QString& code)
{
    std::array<bool, 4> flags{};
    const qsizetype at = rights.indexOf(code + u'_');
    if (at < 0)
        return flags;
    for (int i = 0; i < 4; ++i) {
        const qsizetype pos = at + code.size() + 1 + i;
        flags[i] = pos < rights.size() && rights[pos] == u'T';
    }
    return flags;
}

// The presence of an entry decides, not its flags: "16_FFFF" still puts the label under chosen.
// Entries whose code AllRights does not know appear in neither list.
RightsLists SplitRightsLists(const QString& rights)
{
    RightsLists lists;
    for (const RightInfo& r : AllRights())
        (rights.contains(r.code + u'_') ? lists.chosen : lists.unchosen) << r.label;
    sortLatvian(lists.chosen);
    sortLatvian(lists.unchosen);
    return lists;
}

QList<UserGroupItem> UserRightsEditor::groups()
{
    const kv::db::RowSet rs = Query::select(tr(), QStringLiteral("SELECT ISN, GNOS FROM N_USERGROUP ORDER BY GNOS"));
    QList<UserGroupItem> list;
    for (int i = 0; i < rs.size(); ++i)
        list.append({rs.value(i, QStringLiteral("ISN")).toInt(), rs.value(i, QStringLiteral("GNOS")).toString()});
    return list;
}

QList<PersonItem> UserRightsEditor::teachers()
{
    return people(QStringLiteral("N_PASNIEDZEJS"), 100);
}

QList<PersonItem> UserRightsEditor::students()
{
    return people(QStringLiteral("N_STUDENTS"), 40);
}

QList<UserRecord> UserRightsEditor::usersOfGroup(int group)
{
    const kv::db::RowSet rs = Query::select(tr(), kUserSelect + QStringLiteral(" WHERE ISUSERGROUP=:G"),
                                            {{QStringLiteral("G"), group}});
    QList<UserRecord> users;
    for (int i = 0; i < rs.size(); ++i)
        users << toUser(rs, i);
    // Sorted here and not by the query, because GNOS holds scrambled names and ORDER BY would
    // follow the scrambled form.
    QCollator collator(QLocale(QLocale::Latvian, QLocale::Latvia));
    std::sort(users.begin(), users.end(),
              [&](const UserRecord& a, const UserRecord& b) { return collator.compare(a.name, b.name) < 0; });
    return users;
}

std::optional<UserRecord> UserRightsEditor::user(int isn)
{
    if (isn <= 0)
        return std::nullopt;
    const kv::db::RowSet rs = Query::select(tr(), kUserSelect + QStringLiteral(" WHERE ISN=:ISN"), {{QStringLiteral("ISN"), isn}});
    if (rs.isEmpty())
        return std::nullopt;
    return toUser(rs, 0);
}

namespace {

// Applies a change to the entry of each label's code in the user's string.
bool editRights(int userIsn, const QStringList& labels, const std::function<QString(const QString&, const QString&)>& change)
{
    if (userIsn <= 0)
        return false;
    return changeStoredRights(userIsn, [&](const QString& stored) {
        // Each change builds on the result of the one before, so several labels end in a single
        // UPDATE.
        QString rights = stored;
        for (const QString& label : labels) {
            const QString code = RightCodeOfLabel(label);
            // An unknown label gives an empty code; searching for it would find the first
            // underscore of the string and damage that entry, so such labels are skipped.
            if (!code.isEmpty())
                rights = change(rights, code);
        }
        return rights;
    });
}

} // namespace

bool UserRightsEditor::changeRightFlags(int userIsn, const QStringList& labels, const std::array<bool, 4>& flags)
{
    return editRights(userIsn, labels, [&](const QString& rights, const QString& code) {
        return SetRightFlags(rights, code, flags);
    });
}

bool UserRightsEditor::removeRights(int userIsn, const QStringList& labels)
{
    return editRights(userIsn, labels, &RemoveRight);
}

bool UserRightsEditor::pasteRights(int userIsn, const QString& memory)
{
    if (memory.isEmpty()) {
        say(QStringLiteral("Sākumā jāieliek kāda lietotāja tiesības atmiņā !!!"));
        return false;
    }
    if (userIsn <= 0)
        return false;
    // The stored string is ignored, but the locked read still takes place, so a missing user is
    // reported and an identical string causes no UPDATE.
    return changeStoredRights(userIsn, [&](const QString&) { return memory; });
}

namespace tables {

// The static lives for the whole run, which matters because editor specs and delete requests hold
// its address. IESPEJAS is left out of the columns: rights strings are written by
// changeStoredRights.
const TableDef& N_USER()
{
    // the audit columns are neither shown nor written here
    static const TableDef t = DescribeTable(QStringLiteral("N_USER"),
        {{QStringLiteral("GNOS"), kMaxUserNameLength}, {QStringLiteral("PASWORD"), 100}, {QStringLiteral("ISUSERGROUP")},
         {QStringLiteral("ISPASNIEDZEJS")}, {QStringLiteral("ISSTUDENTS")}, {QStringLiteral("REPORT_OUT"), 200}},
        false);
    return t;
}

} // namespace tables

QString ReadableUserName(const QVariant& stored)
{
    return UnscrambleUserName(stored.toByteArray());
}

// The function of a check returns true when its message is due. beforeWrite fills GNOS from the
// typed name and verify looks for duplicates by GNOS, so verify needs the value beforeWrite has
// set.
kv::ui::EditorSpec UserEditorSpec(std::function<int()> groupOf)
{
    using kv::core::Record;
    const auto typedName = [](const Record& r) { return r.value(TypedUserName).toString().trimmed(); };
    kv::ui::EditorSpec s{&tables::N_USER()};
    s.log = false;
    // groupOf is asked each time start values are set, so a new user gets the group current at
    // that moment, not the one current when the spec was built.
    s.startValues = [groupOf](Record& r) { r[QStringLiteral("ISUSERGROUP")] = groupOf(); };
    s.checks = {
        {QStringLiteral("ISPASNIEDZEJS"), QStringLiteral("Jāizvēlas students vai pasniedzējs !!!"),
         [](const Record& r) {
             // a new user only: an existing one keeps the links it has
             return kv::ui::IsEmptyValue(r.value(QStringLiteral("ISN"))) && r.value(QStringLiteral("ISPASNIEDZEJS")).toInt() <= 0
                 && r.value(QStringLiteral("ISSTUDENTS")).toInt() <= 0;
         }},
        {TypedUserName, QStringLiteral("Nav ievadīts lietotāja vārds !!!"),
         [typedName](const Record& r) { return typedName(r).isEmpty(); }},
        {TypedUserName, kTooLong, [typedName](const Record& r) { return typedName(r).size() > kMaxUserNameLength; }},
        {TypedPassword, kMismatch,
         [](const Record& r) { return r.value(TypedPassword).toString() != r.value(TypedPasswordConfirmation).toString(); }},
    };
    s.beforeWrite = [typedName](kv::db::Transaction&, Record& r) {
        // Trimmed as in the checks and then capitalised: " anna " is measured as 4 characters and
        // stored as the scrambled ANNA, so names differing only in case count as duplicates.
        r[QStringLiteral("GNOS")] = ScrambleUserName(typedName(r).toUpper());
        const QString password = r.value(TypedPassword).toString();
        if (!password.isEmpty()) {
            const QString hash = HashLoginPassword(password);
            // Throwing here keeps an empty hash from reaching PASWORD.
            if (hash.isEmpty())
                throw kv::db::DbError(QStringLiteral("Paroli neizdevās sagatavot glabāšanai."));
            r[QStringLiteral("PASWORD")] = hash;
        }
    };
    s.verify = [](kv::db::Transaction& t, const Record& r, const Record& loaded) -> kv::ui::Refusal {
        const QVariant name = r.value(QStringLiteral("GNOS"));
        // A new record has no ISN, so this is 0 and the condition excludes no positive key; for an
        // existing user it leaves out the user's own row. The search compares scrambled forms, so
        // it relies on equal names scrambling to equal bytes.
        const int isn = r.value(QStringLiteral("ISN")).toInt();
        if (Query::scalar(t, QStringLiteral("SELECT FIRST 1 ISN FROM N_USER WHERE GNOS=:GNOS AND ISN<>:ISN"),
                          {{QStringLiteral("GNOS"), name}, {QStringLiteral("ISN"), isn}})
                .toInt()
            > 0)
            return {kDuplicate, TypedUserName};
        // without "ADMIN" nobody would hold every right any more
        if (!loaded.isEmpty() && ReadableUserName(loaded.value(QStringLiteral("GNOS"))) == kAdmin
            && ReadableUserName(name) != kAdmin)
            return {QStringLiteral("Lietotāju ADMIN nevar pārdēvēt !!!"), TypedUserName};
        return {};
    };
    return s;
}

// A user no longer in the table gives an empty text, as does any name other than ADMIN.
QString UserDeleteRefusal(int userIsn)
{
    const std::optional<UserRecord> u = UserRightsEditor::user(userIsn);
    return u && u->name == kAdmin ? QStringLiteral("Lietotāju ADMIN nevar dzēst !!!") : QString();
}

// Does not look at who the user is; the rule about ADMIN is held by UserDeleteRefusal alone, which
// has to be asked separately.
kv::ui::DeleteRequest UserDeleteRequest(int userIsn)
{
    kv::ui::DeleteRequest d{&tables::N_USER(), userIsn, {}, false, {}};
    d.question = QStringLiteral("Vai tiešām vēlaties dzēst lietotāju ?");
    d.caption = QStringLiteral("Kolvara - A");
    d.noByDefault = true;
    return d;
}

} // namespace kv::core
