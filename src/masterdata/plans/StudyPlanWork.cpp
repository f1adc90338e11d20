#include "masterdata/plans/StudyPlanWork.h"

#include "core/ui/WriteFailure.h"
#include "core/MyProcGrades.h"
#include "core/MyProcKeys.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "masterdata/plans/StudyPlans.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "masterdata/MasterRights.h"

#include <algorithm>
#include <stdexcept>

namespace kv::masterdata {

using kv::db::Query;

namespace {

const QString kNoStudent = QStringLiteral("Nav izvēlēts students, kam pievienot studiju plānu !!!");
const QString kNoMemory = QStringLiteral("Sākumā lūdzu ieliekat studiju kursus atmiņā !!!");


void say(const QString& text)
{
    kv::prompts().message(text, kv::Prompts::Icon::Warning);
}

void refused(const kv::db::DbError& e)
{
    kv::ui::ReportWriteFailure(nullptr, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e), QStringLiteral("Studiju plānu neizdevās saglabāt !!!"));
}

// Runs a write as one unit of work; a database refusal is shown with the
// server's text and leaves nothing behind.
template <typename F>
bool guarded(F&& work)
{
    try {
        kv::db::UnitOfWork unit(kv::core::sessionConnection());
        work(unit.transaction());
        unit.commit();
        return true;
    } catch (const kv::db::DbError& e) {
        refused(e);
        return false;
    }
}

} // namespace

namespace {

// The remembered rows whose course and semester row still exist (the others
// drop out by the joins), in the order of their keys, each with HAD: whether
// the student has its course, semester row and study year already (a row
// without a study year matched with the empty text, the year it is copied
// with). One statement: a group's copy reads this for every student.
kv::db::RowSet rememberedRows(kv::db::Transaction& tr, const QString& rememberedPlanRows, int studentIsn)
{
    const std::optional<QList<int>> keys = kv::core::ParseKeyList(rememberedPlanRows);
    if (!keys)
        throw std::invalid_argument("remembered plan rows: the key list holds something other than whole numbers");
    if (keys->isEmpty())
        return {};
    const kv::core::KeySet remembered(tr, *keys);
    return Query::select(tr,
        QStringLiteral("SELECT O_STUDPLANI.ISN, O_STUDPLANI.KODS, O_STUDPLANI.GNOS, O_STUDPLANI.APRAKSTS, O_STUDPLANI.ISSTUDKURSS, "
                       "O_STUDPLANI.ISSEMESTRIS, O_STUDPLANI.KREDITPUNKTI, O_STUDPLANI.ECTS_PUNKTI, "
                       "O_STUDPLANI.KONTR_VEIDS, O_STUDPLANI.STUNDAS, O_STUDPLANI.MAC_GADS, N_STUDKURSS.GNOS AS STUDKURSS, "
                       "IIF(EXISTS (SELECT 1 FROM O_STUDPLANI S WHERE S.ISSTUDENTS = :ISSTUDENTS "
                       "AND S.ISSTUDKURSS = O_STUDPLANI.ISSTUDKURSS AND S.ISSEMESTRIS = O_STUDPLANI.ISSEMESTRIS "
                       "AND S.MAC_GADS = COALESCE(O_STUDPLANI.MAC_GADS, '')), 1, 0) AS HAD "
                       "FROM O_STUDPLANI ")
            + remembered.join(QStringLiteral("O_STUDPLANI.ISN"))
            + QStringLiteral(" JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_STUDPLANI.ISSTUDKURSS "
                             "JOIN N_SEMESTRI ON N_SEMESTRI.ISN = O_STUDPLANI.ISSEMESTRIS ORDER BY O_STUDPLANI.ISN"),
        {{QStringLiteral("ISSTUDENTS"), studentIsn}});
}

// Where row `i` goes in a plan: its course, semester row and study year (a
// row without one has the empty text; trailing blanks count for nothing, as
// in the database's comparison).
QString placeOf(const kv::db::RowSet& rows, int i)
{
    QString year = rows.value(i, QStringLiteral("MAC_GADS")).toString();
    while (year.endsWith(u' '))
        year.chop(1);
    return rows.value(i, QStringLiteral("ISSTUDKURSS")).toString() + u'|' + rows.value(i, QStringLiteral("ISSEMESTRIS")).toString()
        + u'|' + year;
}

// For each row, whether its place in the plan is taken when its turn comes:
// the student had a row there, or an earlier remembered row of the same
// place went there (one the student lacked is copied unasked, so the next of
// that place finds it).
QList<bool> takenPlaces(const kv::db::RowSet& rows)
{
    QList<bool> taken;
    QSet<QString> earlier;
    for (int i = 0; i < rows.size(); ++i) {
        const QString place = placeOf(rows, i);
        taken << (rows.value(i, QStringLiteral("HAD")).toInt() != 0 || earlier.contains(place));
        earlier.insert(place);
    }
    return taken;
}

} // namespace

QList<RepeatedPlanRow> RepeatedRememberedRows(kv::db::Transaction& tr, const QString& rememberedPlanRows, int studentIsn)
{
    const kv::db::RowSet rows = rememberedRows(tr, rememberedPlanRows, studentIsn);
    const QList<bool> taken = takenPlaces(rows);
    QList<RepeatedPlanRow> repeated;
    for (int i = 0; i < rows.size(); ++i)
        if (taken[i])
            repeated << RepeatedPlanRow{rows.value(i, QStringLiteral("ISN")).toInt(), rows.value(i, QStringLiteral("STUDKURSS")).toString()};
    return repeated;
}

QSet<int> AskAddPlanCoursesAgain(const QList<RepeatedPlanRow>& repeated)
{
    QSet<int> again;
    for (const RepeatedPlanRow& r : repeated)
        if (kv::prompts().ask(QStringLiteral("Atkārtojas studiju kurss : %1\n Vai pievienot vēlreiz ?").arg(r.course),
                              kv::Prompts::Buttons::YesNo)
            == kv::Prompts::Answer::Yes)
            again.insert(r.planRow);
    return again;
}

int AddRememberedCourses(kv::db::Transaction& tr, const QString& rememberedPlanRows, int studentIsn, const QSet<int>& addAgain)
{
    const kv::db::RowSet rows = rememberedRows(tr, rememberedPlanRows, studentIsn);
    const QList<bool> taken = takenPlaces(rows);
    int inserted = 0;
    for (int i = 0; i < rows.size(); ++i) {
        QVariantMap row;
        for (const QString& c : {QStringLiteral("KODS"), QStringLiteral("GNOS"), QStringLiteral("APRAKSTS"),
                                 QStringLiteral("ISSTUDKURSS"), QStringLiteral("ISSEMESTRIS"), QStringLiteral("KREDITPUNKTI"),
                                 QStringLiteral("ECTS_PUNKTI"), QStringLiteral("KONTR_VEIDS"), QStringLiteral("STUNDAS")})
            row.insert(c, rows.value(i, c));
        row.insert(QStringLiteral("MAC_GADS"), rows.value(i, QStringLiteral("MAC_GADS")).toString());
        row.insert(QStringLiteral("ISSTUDENTS"), studentIsn);
        // a taken place gets the row only when the user said so; one taken
        // meanwhile by another workstation, not asked about, is not doubled
        if (taken[i] && !addAgain.contains(rows.value(i, QStringLiteral("ISN")).toInt()))
            continue;
        InsertPlanRow(tr, row);
        ++inserted;
    }
    return inserted;
}

bool StudyPlanWork::mayEdit()
{
    return kv::core::HasRight(rights::StudyPlans, kv::core::Edit);
}

bool StudyPlanWork::checkEdit()
{
    if (mayEdit())
        return true;
    say(QStringLiteral("Jums nav tiesību labot studiju plānus !!!"));
    return false;
}

bool StudyPlanWork::checkMemory() const
{
    if (!RememberedPlanRows.isEmpty())
        return true;
    say(kNoMemory);
    return false;
}

bool StudyPlanWork::moveIntoPlan(int studentIsn, const QList<int>& courseKeys, const QString& studyYear)
{
    if (!checkEdit())
        return false;
    if (studentIsn == 0) {
        say(kNoStudent);
        return false;
    }
    return guarded([&](kv::db::Transaction& tr) {
        for (const int course : courseKeys)
            AddCourseToPlan(tr, course, studentIsn, studyYear);
    });
}

bool StudyPlanWork::moveOutOfPlan(const QList<int>& planKeys)
{
    if (!checkEdit())
        return false;
    return guarded([&](kv::db::Transaction& tr) { DeletePlanRows(tr, planKeys); });
}

bool StudyPlanWork::deletePlanRow(int planIsn)
{
    if (planIsn == 0 || !checkEdit())
        return false;
    if (kv::prompts().ask(QStringLiteral("Dzēst studiju plāna ierakstu ?"), kv::Prompts::Buttons::OkCancel)
        != kv::Prompts::Answer::Ok)
        return false;
    return guarded([&](kv::db::Transaction& tr) { DeletePlanRows(tr, {planIsn}); });
}

bool StudyPlanWork::editPlanCell(int planIsn, const QString& column, const QString& text, const QVariant& read,
                                 bool* textRefused)
{
    if (textRefused)
        *textRefused = false;
    if (planIsn == 0 || !checkEdit())
        return false;
    QVariant value;
    const QString problem = ReadPlanCell(column, text, &value);
    if (!problem.isEmpty()) {
        say(problem);
        if (textRefused)
            *textRefused = true;
        return false;
    }
    bool written = false;
    if (!guarded([&](kv::db::Transaction& tr) { written = UpdatePlanCell(tr, planIsn, column, value, read); }))
        return false;
    if (!written)
        say(QStringLiteral("Šo studiju plāna ierakstu pa to laiku mainījis vai dzēsis cits lietotājs.\n"
                           "Parādītas pašreizējās vērtības; ievadiet izmaiņas vēlreiz."));
    return written;
}

void StudyPlanWork::remember(const QList<int>& planKeys)
{
    RememberedPlanRows = JoinKeys(planKeys);
}

int StudyPlanWork::copyToStudent(int studentIsn)
{
    if (!checkMemory() || !checkEdit())
        return 0;
    if (studentIsn == 0) {
        say(kNoStudent);
        return 0;
    }
    return std::max(copyTo(studentIsn), 0);
}

int StudyPlanWork::copyTo(int studentIsn) const
{
    // asked before the unit of work begins: nothing of the student's plan is
    // held while the user answers
    QSet<int> again;
    try {
        again = AskAddPlanCoursesAgain(RepeatedRememberedRows(kv::core::sessionTransaction(), RememberedPlanRows, studentIsn));
    } catch (const kv::db::DbError& e) {
        refused(e);
        return -1;
    }
    int inserted = 0;
    if (!guarded([&](kv::db::Transaction& tr) { inserted = AddRememberedCourses(tr, RememberedPlanRows, studentIsn, again); }))
        return -1;
    return inserted;
}

int StudyPlanWork::copyToGroup(const QList<int>& studentKeys)
{
    if (!checkMemory() || !checkEdit())
        return 0;
    int inserted = 0;
    // each student is committed by itself; a refusal stops at that student
    for (const int student : studentKeys) {
        const int added = copyTo(student);
        if (added < 0)
            break;
        inserted += added;
    }
    return inserted;
}

bool StudyPlanWork::createExamSheets(const QList<int>& planKeys)
{
    if (planKeys.isEmpty()) {
        say(QStringLiteral("Lūdzu atlasat vismaz vienu studiju kursu !!!"));
        return false;
    }
    return guarded([&](kv::db::Transaction& tr) { kv::core::CopyPlanToGrades(tr, JoinKeys(planKeys)); });
}

} // namespace kv::masterdata
