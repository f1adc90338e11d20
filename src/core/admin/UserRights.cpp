#include "core/admin/UserRights.h"

#include "core/Passwords.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"

#include <QCollator>
#include <QLocale>
#include <algorithm>
#include <functional>

namespace kv::core {

using kv::db::Query;

namespace {

constexpr int kEntryLength = 7; // "16_TFTF"
const QString kAdmin = QStringLiteral("ADMIN");

kv::db::Transaction& tr() { return MainFormDati().STUDENTS_DB_TRAN; }

void sortLatvian(QStringList& list)
{
    QCollator collator(QLocale(QLocale::Latvian, QLocale::Latvia));
    std::sort(list.begin(), list.end(), [&](const QString& a, const QString& b) { return collator.compare(a, b) < 0; });
}

void say(const QString& text, kv::Prompts::Icon icon = kv::Prompts::Icon::Warning)
{
    kv::prompts().message(text, icon);
}

void sayFailed(const kv::db::DbError& e)
{
    say(QStringLiteral("Datus izmainīt neizdevās !!!\n") + e.serverText(), kv::Prompts::Icon::Error);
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

// Another user's key with that stored name, or 0.
int otherUserNamed(const QString& name, int exceptIsn)
{
    return Query::scalar(tr(), QStringLiteral("SELECT FIRST 1 ISN FROM N_USER WHERE GNOS=:GNOS AND ISN<>:ISN"),
                         {{QStringLiteral("GNOS"), ScrambleUserName(name)}, {QStringLiteral("ISN"), exceptIsn}})
        .toInt();
}

// The user by key, or a message when that user is gone.
std::optional<UserRecord> currentUser(int isn)
{
    std::optional<UserRecord> u;
    try {
        u = UserRightsEditor::user(isn);
    } catch (const kv::db::DbError& e) {
        sayFailed(e);
        return std::nullopt;
    }
    if (!u)
        say(QStringLiteral("Lietotājs nav atrasts !!!"));
    return u;
}

bool writeRights(int userIsn, const QString& rights)
{
    try {
        kv::db::UnitOfWork work(MainFormDati().STUDENTS_DB);
        Query::execute(work.transaction(), QStringLiteral("UPDATE N_USER SET IESPEJAS=:R WHERE ISN=:ISN"),
                       {{QStringLiteral("R"), rights}, {QStringLiteral("ISN"), userIsn}});
        work.commit();
        return true;
    } catch (const kv::db::DbError& e) {
        sayFailed(e);
        return false;
    }
}

// The stored password for what was typed: nothing to change when both
// fields are empty, a refusal when they differ.
enum class PasswordChoice { Keep, Set, Mismatch };
PasswordChoice passwordChoice(const UserInput& in)
{
    if (in.password.isEmpty() && in.confirmation.isEmpty())
        return PasswordChoice::Keep;
    return in.password == in.confirmation ? PasswordChoice::Set : PasswordChoice::Mismatch;
}

const QString kMismatch = QStringLiteral("Parole un tās apstiprinājums nesakrīt !!!");
const QString kDuplicate = QStringLiteral("Šāds lietotājs jau ir reģistrēts sistēmā !!!");
const QString kTooLong = QStringLiteral("Lietotāja vārds nedrīkst būt garāks par %1 simboliem !!!").arg(kMaxUserNameLength);

} // namespace

QString RightCodeOfLabel(const QString& label)
{
    for (const RightInfo& r : AllRights())
        if (r.label == label)
            return r.code;
    return {};
}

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

// Applies a change to the entry of each label's code in the user's string
// as the database holds it now, and writes the result once.
bool editRights(int userIsn, const QStringList& labels, const std::function<QString(const QString&, const QString&)>& change)
{
    const std::optional<UserRecord> u = currentUser(userIsn);
    if (!u)
        return false;
    QString rights = u->rights;
    for (const QString& label : labels) {
        const QString code = RightCodeOfLabel(label);
        if (!code.isEmpty())
            rights = change(rights, code);
    }
    return rights == u->rights || writeRights(userIsn, rights);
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
    if (!currentUser(userIsn))
        return false;
    return writeRights(userIsn, memory);
}

UserRightsEditor::Result UserRightsEditor::saveUser(int userIsn, const UserInput& input)
{
    const QString name = input.name.trimmed().toUpper();
    if (name.isEmpty())
        return {};
    try {
        const std::optional<UserRecord> u = currentUser(userIsn);
        if (!u)
            return {};
        if (name.size() > kMaxUserNameLength) {
            say(kTooLong);
            return {false, 0, Focus::Name};
        }
        if (otherUserNamed(name, userIsn) > 0) {
            say(kDuplicate);
            return {false, 0, Focus::Name};
        }
        // without "ADMIN" nobody would hold every right any more
        if (u->name == kAdmin && name != kAdmin) {
            say(QStringLiteral("Lietotāju ADMIN nevar pārdēvēt !!!"));
            return {false, 0, Focus::Name};
        }
        const PasswordChoice pw = passwordChoice(input);
        if (pw == PasswordChoice::Mismatch) {
            say(kMismatch);
            return {false, 0, Focus::Password};
        }
        QVariantMap params = {{QStringLiteral("GNOS"), ScrambleUserName(name)},
                              {QStringLiteral("T"), input.teacher},
                              {QStringLiteral("S"), input.student},
                              {QStringLiteral("R"), input.reportOut},
                              {QStringLiteral("ISN"), userIsn}};
        QString sql = QStringLiteral("UPDATE N_USER SET GNOS=:GNOS, ISPASNIEDZEJS=:T, ISSTUDENTS=:S, REPORT_OUT=:R");
        if (pw == PasswordChoice::Set) {
            const QString hash = HashLoginPassword(input.password);
            if (hash.isEmpty())
                throw kv::db::DbError(QStringLiteral("Paroli neizdevās sagatavot glabāšanai."));
            sql += QStringLiteral(", PASWORD=:P");
            params.insert(QStringLiteral("P"), hash);
        }
        kv::db::UnitOfWork work(MainFormDati().STUDENTS_DB);
        Query::execute(work.transaction(), sql + QStringLiteral(" WHERE ISN=:ISN"), params);
        work.commit();
        return {true, userIsn, Focus::None};
    } catch (const kv::db::DbError& e) {
        sayFailed(e);
        return {};
    }
}

UserRightsEditor::Result UserRightsEditor::addUser(int groupIsn, const UserInput& input)
{
    if (input.teacher == 0 && input.student == 0) {
        say(QStringLiteral("Jāizvēlas students vai pasniedzējs !!!"));
        return {false, 0, Focus::Teacher};
    }
    const QString name = input.name.trimmed().toUpper();
    if (name.isEmpty())
        return {};
    try {
        if (name.size() > kMaxUserNameLength) {
            say(kTooLong);
            return {false, 0, Focus::Name};
        }
        if (otherUserNamed(name, 0) > 0) {
            say(kDuplicate);
            return {false, 0, Focus::Name};
        }
        const PasswordChoice pw = passwordChoice(input);
        if (pw == PasswordChoice::Mismatch) {
            say(kMismatch);
            return {false, 0, Focus::Password};
        }
        QVariant hash;
        if (pw == PasswordChoice::Set) {
            hash = HashLoginPassword(input.password);
            if (hash.toString().isEmpty())
                throw kv::db::DbError(QStringLiteral("Paroli neizdevās sagatavot glabāšanai."));
        }
        kv::db::UnitOfWork work(MainFormDati().STUDENTS_DB);
        const int isn = Query::insertReturningIsn(work.transaction(),
            QStringLiteral("INSERT INTO N_USER (GNOS, ISUSERGROUP, PASWORD, ISPASNIEDZEJS, ISSTUDENTS, REPORT_OUT) "
                           "VALUES (:GNOS, :G, :P, :T, :S, :R) RETURNING ISN"),
            {{QStringLiteral("GNOS"), ScrambleUserName(name)},
             {QStringLiteral("G"), groupIsn},
             {QStringLiteral("P"), hash},
             {QStringLiteral("T"), input.teacher},
             {QStringLiteral("S"), input.student},
             {QStringLiteral("R"), input.reportOut}});
        work.commit();
        return {true, isn, Focus::None};
    } catch (const kv::db::DbError& e) {
        sayFailed(e);
        return {};
    }
}

bool UserRightsEditor::deleteUser(int userIsn)
{
    try {
        const std::optional<UserRecord> u = currentUser(userIsn);
        if (!u)
            return false;
        if (u->name == kAdmin) {
            say(QStringLiteral("Lietotāju ADMIN nevar dzēst !!!"));
            return false;
        }
        if (kv::prompts().ask(QStringLiteral("Vai tiešām vēlaties dzēst lietotāju ?"), kv::Prompts::Buttons::YesNo,
                              QStringLiteral("Kolvara - A"), kv::Prompts::Icon::Question, nullptr, kv::Prompts::Answer::No)
            != kv::Prompts::Answer::Yes)
            return false;
        kv::db::UnitOfWork work(MainFormDati().STUDENTS_DB);
        Query::execute(work.transaction(), QStringLiteral("DELETE FROM N_USER WHERE ISN=:ISN"), {{QStringLiteral("ISN"), userIsn}});
        work.commit();
        return true;
    } catch (const kv::db::DbError& e) {
        sayFailed(e);
        return false;
    }
}

} // namespace kv::core
