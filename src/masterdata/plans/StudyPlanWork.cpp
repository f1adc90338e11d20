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
        kv::ui::ReportWriteFailure(nullptr, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e), QStringLiteral("Studiju plānu neizdevās saglabāt !!!"));
        return false;
    }
}

} // namespace

bool AskAddPlanCourseAgain(const QString& courseName)
{
    return kv::prompts().ask(QStringLiteral("Atkārtojas studiju kurss : %1\n Vai pievienot vēlreiz ?").arg(courseName),
                             kv::Prompts::Buttons::YesNo)
        == kv::Prompts::Answer::Yes;
}

int AddRememberedCourses(kv::db::Transaction& tr, const QString& rememberedPlanRows, int studentIsn,
                         const PlanCourseAnswer& addAgain)
{
    const std::optional<QList<int>> keys = kv::core::ParseKeyList(rememberedPlanRows);
    if (!keys)
        throw std::invalid_argument("AddRememberedCourses: the key list holds something other than whole numbers");
    if (keys->isEmpty())
        return 0;
    // rows whose course or semester row is gone drop out by the joins
    const kv::db::RowSet rows = Query::select(tr,
        QStringLiteral("SELECT O_STUDPLANI.KODS, O_STUDPLANI.GNOS, O_STUDPLANI.APRAKSTS, O_STUDPLANI.ISSTUDKURSS, "
                       "O_STUDPLANI.ISSEMESTRIS, O_STUDPLANI.KREDITPUNKTI, O_STUDPLANI.ECTS_PUNKTI, "
                       "O_STUDPLANI.KONTR_VEIDS, O_STUDPLANI.STUNDAS, O_STUDPLANI.MAC_GADS, N_STUDKURSS.GNOS AS STUDKURSS "
                       "FROM O_STUDPLANI JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_STUDPLANI.ISSTUDKURSS "
                       "JOIN N_SEMESTRI ON N_SEMESTRI.ISN = O_STUDPLANI.ISSEMESTRIS WHERE ")
            + kv::core::KeyInCondition(QStringLiteral("O_STUDPLANI.ISN"), *keys)
            + QStringLiteral(" ORDER BY O_STUDPLANI.ISN"));
    int inserted = 0;
    for (int i = 0; i < rows.size(); ++i) {
        QVariantMap row;
        for (const QString& c : {QStringLiteral("KODS"), QStringLiteral("GNOS"), QStringLiteral("APRAKSTS"),
                                 QStringLiteral("ISSTUDKURSS"), QStringLiteral("ISSEMESTRIS"), QStringLiteral("KREDITPUNKTI"),
                                 QStringLiteral("ECTS_PUNKTI"), QStringLiteral("KONTR_VEIDS"), QStringLiteral("STUNDAS")})
            row.insert(c, rows.value(i, c));
        // a row without a study year is copied, and matched, with the empty text
        row.insert(QStringLiteral("MAC_GADS"), rows.value(i, QStringLiteral("MAC_GADS")).toString());
        row.insert(QStringLiteral("ISSTUDENTS"), studentIsn);
        const QVariant same = Query::scalar(tr,
            QStringLiteral("SELECT FIRST 1 ISN FROM O_STUDPLANI WHERE ISSTUDENTS = :ISSTUDENTS AND "
                           "ISSTUDKURSS = :ISSTUDKURSS AND ISSEMESTRIS = :ISSEMESTRIS AND MAC_GADS = :MAC_GADS"),
            {{QStringLiteral("ISSTUDENTS"), studentIsn},
             {QStringLiteral("ISSTUDKURSS"), row.value(QStringLiteral("ISSTUDKURSS"))},
             {QStringLiteral("ISSEMESTRIS"), row.value(QStringLiteral("ISSEMESTRIS"))},
             {QStringLiteral("MAC_GADS"), row.value(QStringLiteral("MAC_GADS"))}});
        if (same.isValid() && !(addAgain && addAgain(rows.value(i, QStringLiteral("STUDKURSS")).toString())))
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
    int inserted = 0;
    guarded([&](kv::db::Transaction& tr) { inserted = AddRememberedCourses(tr, RememberedPlanRows, studentIsn, &AskAddPlanCourseAgain); });
    return inserted;
}

int StudyPlanWork::copyToGroup(const QList<int>& studentKeys)
{
    if (!checkMemory() || !checkEdit())
        return 0;
    int inserted = 0;
    // each student is committed by itself; a refusal stops at that student
    for (const int student : studentKeys) {
        int added = 0;
        if (!guarded([&](kv::db::Transaction& tr) { added = AddRememberedCourses(tr, RememberedPlanRows, student, &AskAddPlanCourseAgain); }))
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
