/*
 * Holds the rules of the student card apart from its window: start values, checks, the web
 * password and its log rows, and how stored values map to controls. StudentSaveState carries the
 * password's story through one save. StudentOpened notes the stored value, beforeWrite hashes a
 * newly typed one and keeps the clear text, afterWrite logs the change, and AnnounceStudentSaved
 * mails and reports it, then clears the state. The functions after that fill the choice lists and
 * turn levels and flags into positions and ticks and back.
 */
#include "masterdata/students/StudentCard.h"

#include <algorithm>

#include "core/OperationLog.h"
#include "core/Passwords.h"
#include "core/RandomCodes.h"
#include "core/SendEmail.h"
#include "core/Session.h"
#include "masterdata/StudentTables.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"

#include <QRegularExpression>

namespace kv::masterdata {

using kv::ui::IsEmptyValue;
using kv::core::Record;

namespace {

// Text that is not a number converts to 0 and so counts as empty too.
bool zeroOrEmpty(const QVariant& v)
{
    return IsEmptyValue(v) || v.toInt() == 0;
}

QString logNumber(const Record& r)
{
    return r.value(QStringLiteral("VARDS")).toString() + u' ' + r.value(QStringLiteral("UZVARDS")).toString();
}

// Midnight of the program clock's day: the log rows written here carry a date without a time.
QDateTime today()
{
    return QDateTime(kv::clock::today(), QTime(0, 0));
}

} // namespace

// Both write hooks capture the shared pointer by value, so the state lives as long as the spec
// does. The card must pass the same state to StudentOpened and AnnounceStudentSaved.
kv::ui::EditorSpec StudentEditorSpec(std::shared_ptr<StudentSaveState> state)
{
    kv::ui::EditorSpec spec{&tables::N_STUDENTS()};
    spec.logNumber = logNumber;
    spec.startValues = [](Record& r) {
        // the placeholder district and programme: the save asks for a real programme
        r[QStringLiteral("ISRAJONS")] = 1;
        r[QStringLiteral("ISSTUDPROGR")] = 1;
        r[QStringLiteral("IEPR_IZGLIT")] = 0;
        r[QStringLiteral("IEPR_GADS")] = kv::clock::today().year();
        r[QStringLiteral("IEPR_VALSTS")] = QStringLiteral("Latvija");
        r[QStringLiteral("ATBRIVOTS_MAKSA")] = 0;
    };
    // The programme is refused at 1 and below, so its start value still counts as not entered. The
    // district is refused only when empty or 0, so its start value 1 passes.
    spec.checks = {
        {QStringLiteral("VARDS"), QStringLiteral("Nav ievadīts vārds !!!"),
         [](const Record& r) { return IsEmptyValue(r.value(QStringLiteral("VARDS"))); }},
        {QStringLiteral("UZVARDS"), QStringLiteral("Nav ievadīts uzvārds !!!"),
         [](const Record& r) { return IsEmptyValue(r.value(QStringLiteral("UZVARDS"))); }},
        {QStringLiteral("ISSTUDPROGR"), QStringLiteral("Nav ievadīta studiju programma !!!"),
         [](const Record& r) { return r.value(QStringLiteral("ISSTUDPROGR")).toInt() <= 1; }},
        {QStringLiteral("KURSS"), QStringLiteral("Nav ievadīts kurss !!!"),
         [](const Record& r) { return zeroOrEmpty(r.value(QStringLiteral("KURSS"))); }},
        {QStringLiteral("GRUPA"), QStringLiteral("Nav ievadīta grupa !!!"),
         [](const Record& r) { return IsEmptyValue(r.value(QStringLiteral("GRUPA"))); }},
        {QStringLiteral("ISRAJONS"), QStringLiteral("Lūdzu aizpildat novadu !!!"),
         [](const Record& r) { return zeroOrEmpty(r.value(QStringLiteral("ISRAJONS"))); }},
    };
    // the card writes its own log rows: the card's line first, then the
    // password change, as one unit with the row
    spec.log = false;
    spec.beforeWrite = [state](kv::db::Transaction&, Record& r) {
        // A missing ISN reads as 0 and means a new row, logged as "J"; ISN 815 is a change, logged
        // as "L". The fields below are reset at every save, so nothing from an earlier failed
        // attempt is mailed.
        state->inserting = r.value(QStringLiteral("ISN")).toInt() <= 0;
        state->newPassword.clear();
        state->mailTo.clear();
        state->passwordChanged = false;
        const QString pw = r.value(QStringLiteral("WWW_PASWORD")).toString();
        if (!pw.isEmpty() && !IsHashedWebPassword(pw)) {
            // The clear text must be taken before the record's value is replaced by the hash,
            // since the mail to the student needs it. An already hashed value is left alone;
            // hashing it again would make the password unusable.
            state->newPassword = pw;
            state->mailTo = r.value(QStringLiteral("E_MAIL")).toString().trimmed();
            r[QStringLiteral("WWW_PASWORD")] = kv::core::HashPassword(pw, {});
        }
    };
    spec.afterWrite = [state](kv::db::Transaction& tr, const Record& r, int key) {
        kv::core::WriteOperationLog(tr, state->inserting ? QStringLiteral("J") : QStringLiteral("L"), logNumber(r),
                                    tables::N_STUDENTS().name, today(), key);
        // the note never carries the old or the new value
        if (!state->savedWebPassword.isEmpty()
            && state->savedWebPassword != r.value(QStringLiteral("WWW_PASWORD")).toString()) {
            // Compares hash with hash, as beforeWrite has already run. A first password is not a
            // change, because nothing was saved before; emptying a stored one is.
            kv::core::WriteOperationLog(tr, QStringLiteral("L"), logNumber(r), tables::N_STUDENTS().name, today(), key,
                                        QStringLiteral("Web paroles maiņa"));
            state->passwordChanged = true;
        }
    };
    return spec;
}

// Call it each time the card is filled with a record, before any save. In a copy the columns are
// blanked first, so the saved password is read from what is left and not from the source student.
void StudentOpened(kv::ui::RecordEditing& editing, StudentSaveState& state)
{
    Record& r = editing.record();
    if (editing.mode() == kv::ui::EditMode::Copy)
        for (const QString& column : StudentColumnsNotCopied())
            r[column] = QVariant();
    state = StudentSaveState{};
    // what is stored, also when the card is filled again over the user's changes
    const Record& stored = editing.mode() == kv::ui::EditMode::Edit ? editing.loaded() : r;
    state.savedWebPassword = stored.value(QStringLiteral("WWW_PASWORD")).toString();
}

// True for 32 lowercase hex digits followed by ":", whatever comes after. "abc:1" is not a hash
// and gets hashed.
bool IsHashedWebPassword(const QString& value)
{
    // Only the hash's own shape counts: a typed password that merely holds a
    // ":" must still be hashed, never stored (and left unmailed) in clear.
    static const QRegularExpression hashed(QStringLiteral("^[0-9a-f]{32}:"));
    return hashed.match(value).hasMatch();
}

// Gives a code only when the field is empty, so an existing password is never replaced. The code
// is in clear; hashing and mailing are left to the save.
std::optional<QString> NewWebPassword(const QString& current)
{
    if (!current.isEmpty())
        return std::nullopt;
    return kv::core::RandomCode6();
}

// Meant for after the save, since it tells the student and the user that the password is changed.
// The two parts are independent: a first password is mailed without the change message, and
// emptying a stored one gives the message without a mail.
void AnnounceStudentSaved(StudentSaveState& state, QWidget* parent)
{
    if (!state.newPassword.isEmpty()) {
        const QString subject = QStringLiteral("Paroles maiņa E-Autorizācijai ") + kv::core::MainFormDati().OrgName;
        const QString body = QStringLiteral("Jūsu parole nomainīta uz : ") + state.newPassword;
        if (state.mailTo.isEmpty()) {
            kv::prompts().message(QStringLiteral("Studentam nav e-pasta adreses, jaunā parole viņam netika nosūtīta !!!"),
                                  kv::Prompts::Icon::Warning, {}, parent);
        } else if (const kv::core::EmailResult mail = kv::core::SendEmail({}, body, state.mailTo, subject); !mail.sent()) {
            // why it did not go, and that the student did not get the password
            kv::core::ShowEmailResult(mail, parent);
            kv::prompts().message(QStringLiteral("Parole ir saglabāta, bet e-pasts ar paroli studentam netika nosūtīts !!!"),
                                  kv::Prompts::Icon::Warning, {}, parent);
        }
    }
    if (state.passwordChanged)
        kv::prompts().message(PasswordChangedMessage, kv::Prompts::Icon::Information, {}, parent);
    // Clears the clear-text password from the state and makes a second call do nothing.
    state.newPassword.clear();
    state.mailTo.clear();
    state.passwordChanged = false;
}

// Takes the semesters of the given study year that belong to the programme or, with NULL or 0
// there, to no programme in particular.
QList<SemesterChoice> SemesterChoices(int programmeIsn, const QString& studyYear)
{
    const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(),
        QStringLiteral("SELECT ISN, GNOS, SEMESTRIS, MACIBU_GADS FROM N_SEMESTRI "
                       "WHERE (N_SEMESTRI.ISSTUDPROGR=:ISSTUDPROGR OR COALESCE(N_SEMESTRI.ISSTUDPROGR,0)=0) "
                       "AND N_SEMESTRI.MACIBU_GADS=:MACIBU_GADS ORDER BY MACIBU_GADS DESCENDING, SEMESTRIS"),
        {{QStringLiteral("ISSTUDPROGR"), programmeIsn}, {QStringLiteral("MACIBU_GADS"), studyYear}});
    QList<SemesterChoice> out;
    for (const QVariantList& row : rs.rows) {
        // The row follows the SELECT's order, so semester 1, year "2023/2024" and name "Rudens"
        // become "1-2023/2024-Rudens". The cut at 50 characters shortens the name first, as it
        // stands last.
        const QString text = row.value(2).toString() + u'-' + row.value(3).toString() + u'-' + row.value(1).toString();
        out << SemesterChoice{row.value(0).toInt(), text.left(50)};
    }
    return out;
}

QStringList KnownValues(const QString& column)
{
    // the columns are named here, never taken from outside
    static const QStringList plain = {QStringLiteral("TAUTIBA"), QStringLiteral("PILSONIBA"), QStringLiteral("BANKA"),
                                      QStringLiteral("GRUPA"), QStringLiteral("INDIVID_PLANS"),
                                      QStringLiteral("IEPR_SKOLA"), QStringLiteral("IEPR_SKOLA2"),
                                      QStringLiteral("PILSETA"), QStringLiteral("ERASMUS_VALSTS"),
                                      QStringLiteral("ERASMUS_VALSTS_UZ"), QStringLiteral("PASE_VALSTS"),
                                      QStringLiteral("IEPR_VALSTS")};
    // A column name cannot be a bound parameter and goes into the SQL text below, so this test
    // must stay ahead of the query. An unlisted column gives an empty list.
    if (!plain.contains(column))
        return {};
    // The comparison with '' also drops NULL, which is never unequal to anything in SQL.
    const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(),
        QStringLiteral("SELECT DISTINCT %1 FROM N_STUDENTS WHERE %1 <> '' ORDER BY %1 COLLATE WIN1257_LV").arg(column));
    QStringList out;
    for (const QVariantList& row : rs.rows)
        out << row.value(0).toString();
    return out;
}

// The position in this list is the number stored, so moving or inserting an entry would change the
// meaning of rows already saved. The upper limit 9 in EducationLevelShown must match the last
// position.
const QStringList& EducationLevels()
{
    static const QStringList levels = {
        QStringLiteral("Vispārējā vidējā"),
        QStringLiteral("Profesionālā vidējā"),
        QStringLiteral("Augstākā"),
        QStringLiteral("1.līmeņa profesionālā augstākā (koledžas) izglītība (41)"),
        QStringLiteral("2.līmeņa profesionālā augstākā izglītība (42)"),
        QStringLiteral("Akadēmiskā izglītība (bakalaura grāds) (43)"),
        QStringLiteral("2.līmeņa profesionālā augstākā izglītība (44)"),
        QStringLiteral("Akadēmiskā izglītība (maģistra grāds) (45)"),
        QStringLiteral("2.līmeņa profesionālā augstākā izglītība (46)"),
        QStringLiteral("Doktora studijas (doktora grāds) (51)"),
    };
    return levels;
}

// An empty value shows as 0, 12 as 9 and -3 as 0, so the position is valid for the list.
int EducationLevelShown(const QVariant& stored)
{
    return std::clamp(stored.toInt(), 0, 9);
}

// Keeps the stored value when the user has not moved the choice: a stored 12 shows as 9, and
// leaving it at 9 returns 12, while choosing 4 returns 4. With nothing stored, or with position -1
// for no choice, 0 is returned.
QVariant EducationLevelToStore(const QVariant& stored, int position)
{
    if (stored.isValid() && position == EducationLevelShown(stored))
        return stored;
    return QVariant(position < 0 ? 0 : position);
}

// Only exactly 1 is on: a text of "01", a number 2 and an empty value all show as off.
bool FlagIsOn(const QVariant& stored, FlagKind kind)
{
    return kind == FlagKind::Text ? stored.toString() == QLatin1String("1") : stored.toInt() == 1;
}

// Opening and saving must not alter odd values. A stored 2 shows as off and stays 2 if left
// unticked, as NULL stays NULL; ticking either gives 1, written as text or number according to the
// kind.
QVariant FlagToStore(const QVariant& stored, FlagKind kind, bool ticked)
{
    if (ticked == FlagIsOn(stored, kind))
        return stored;
    if (kind == FlagKind::Text)
        return ticked ? QStringLiteral("1") : QStringLiteral("0");
    return ticked ? 1 : 0;
}

} // namespace kv::masterdata
