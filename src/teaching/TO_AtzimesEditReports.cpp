// The grade window's outputs: the paper sheets, the exam sheets from Word
// templates, the results printout and the two workbooks, each from the
// window's selections.

#include "teaching/TO_AtzimesEdit.h"

#include "core/FileViewing.h"
#include "core/Session.h"
#include "core/ui/DateField.h"
#include "core/ui/KeyedGrid.h"
#include "documents/ReportOutput.h"
#include "documents/WordEngine.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"
#include "teaching/ExamSheets.h"
#include "teaching/GradeWindowParts.h"
#include "teaching/GradeWorkbooks.h"
#include "core/ValueItems.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QScopeGuard>

namespace kv::teaching {

// Takes the combo's current value, so a number typed by hand counts as much as one picked from the
// list. Without a readable number the user has already been told and the focus is in the box; the
// caller just stops.
std::optional<int> TO_AtzimesEdit::chosenSheetNumber()
{
    if (const std::optional<int> n = ReadSheetNumber(kv::core::CurrentValue(cmbLapasNr)))
        return n;
    // an empty or mistyped number would print a blank sheet
    kv::prompts().message(QStringLiteral("Lūdzu izvēlaties lapas numuru !!!"), kv::Prompts::Icon::Warning, {}, this);
    cmbLapasNr->setFocus();
    return std::nullopt;
}

// Checks the year of study first and the sheet number second, so the user gets one message at a
// time, with the focus in the box it concerns. Study course, lecturer, group and semester are
// copied as they stand, without a check.
std::optional<SheetPrintRequest> TO_AtzimesEdit::sheetRequest(int sheetKind, bool withMarks, bool admission)
{
    bool ok = false;
    // " 2 " gives 2, while an empty box or "2a" leaves ok false. The flag is needed because toInt
    // answers 0 for a failure as well as for a typed 0.
    const int year = kv::core::CurrentValue(cmbKurss).trimmed().toInt(&ok);
    if (!ok) {
        kv::prompts().message(QStringLiteral("Lūdzu izvēlaties kursu !!!"), kv::Prompts::Icon::Warning, {}, this);
        cmbKurss->setFocus();
        return std::nullopt;
    }
    const std::optional<int> sheetNo = chosenSheetNumber();
    if (!sheetNo)
        return std::nullopt;
    SheetPrintRequest q;
    q.sheetKind = sheetKind;
    q.withMarks = withMarks;
    q.admission = admission;
    q.studyCourse = ComboKey(cmbStudKurss);
    q.lecturer = ComboKey(cmbDocetajs);
    q.courseYear = year;
    q.group = kv::core::CurrentValue(cmbGrupa);
    q.semester = ComboKey(ISSEMESTRIS);
    q.sheetNo = *sheetNo;
    q.planIndex = cmbIndividPlans->currentIndex();
    q.planText = kv::core::CurrentValue(cmbIndividPlans);
    q.sheetDate = shDatums->date();
    return q;
}

void TO_AtzimesEdit::printSheet(int sheetKind, bool withMarks, bool admission)
{
    // The request is complete before the printout is touched, so a refused selection leaves the
    // previous printout and its request as they were.
    const std::optional<SheetPrintRequest> q = sheetRequest(sheetKind, withMarks, admission);
    if (!q)
        return;
    // Created at the first print and then reused, which is why the whole request is replaced
    // before each Preview.
    if (!m_sheetPrintout)
        m_sheetPrintout = std::make_unique<TPrVertejumuLapa>();
    m_sheetPrintout->request = *q;
    try {
        m_sheetPrintout->Preview();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Vērtējumu lapu neizdevās sagatavot !!!"), e.serverText(), this);
    }
}

// An exam sheet from the template the user picks: the sheet of the window's
// selections, or the one grade row under the cursor.
void TO_AtzimesEdit::makeExamSheet(bool individual)
{
    const QString templateName = individual ? QStringLiteral("IndividEksamenLapa.docx") : QStringLiteral("EksamenaLapa.docx");
    kv::documents::DocumentQuery query;
    if (individual) {
        // An individual sheet is found by the key of the current grid row alone; the filters are
        // not read. A key of 0 or less is taken as no current row.
        const int key = grdVertejumi->currentKey();
        if (key <= 0) {
            kv::prompts().message(QStringLiteral("Lūdzu izvēlaties vērtējumu sarakstā !!!"), kv::Prompts::Icon::Warning, {}, this);
            return;
        }
        query = IndividualExamSheetQuery(key);
    } else {
        // A ComboKey of 0 or less counts as nothing chosen. Besides these three, the sheet number
        // is required; course year, group and study year go into the query even when empty.
        if (ComboKey(cmbStudijuProgramma) <= 0 || ComboKey(cmbStudKurss) <= 0 || ComboKey(ISSEMESTRIS) <= 0) {
            kv::prompts().message(QStringLiteral("Lūdzu izvēlaties studiju programmu, studiju kursu un semestri !!!"),
                                  kv::Prompts::Icon::Warning, {}, this);
            return;
        }
        const std::optional<int> sheetNo = chosenSheetNumber();
        if (!sheetNo)
            return;
        ExamSheetRequest q;
        q.programme = ComboKey(cmbStudijuProgramma);
        q.courseYear = kv::core::CurrentValue(cmbKurss).trimmed();
        q.group = kv::core::CurrentValue(cmbGrupa);
        q.studyCourse = ComboKey(cmbStudKurss);
        q.semester = ComboKey(ISSEMESTRIS);
        q.studyYear = kv::core::CurrentValue(cmbMacGads).trimmed();
        q.sheetNo = *sheetNo;
        query = ExamSheetQuery(q);
    }
    // Asked after the selections have passed, so nobody picks a template for a sheet that cannot
    // be made. Folder and name are a proposal: the query depends on `individual`, not on the file
    // picked.
    const QString file = kv::prompts().openFile(QStringLiteral("Izvēlaties šablona failu"),
                                                QDir(kv::documents::TemplateFolder()).filePath(templateName),
                                                QStringLiteral("Word sagataves (*.docx)"), this);
    if (file.isEmpty())
        return;
    kv::documents::MakeDOC(file, QString(), query.sql, query.params);
}

// Uses sheetRequest for its checks and its reading of the filters. The kind and the two flags
// passed to it do not influence this printout, since neither they nor the sheet number are copied
// on.
void TO_AtzimesEdit::printCourseResults()
{
    const std::optional<SheetPrintRequest> sheet = sheetRequest(1, false, false);
    if (!sheet)
        return;
    if (!m_courseResults)
        m_courseResults = std::make_unique<TPrSekmesPrieksm>();
    // A reference into the kept printout, overwritten field by field: a field added to
    // CourseResultsRequest must be set here too, or it keeps its value from the previous run.
    CourseResultsRequest& q = m_courseResults->request;
    q.programme = ComboKey(cmbStudijuProgramma);
    q.courseYear = sheet->courseYear;
    q.group = sheet->group;
    q.semester = sheet->semester;
    q.planIndex = sheet->planIndex;
    q.planText = sheet->planText;
    try {
        m_courseResults->Preview();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Atskaiti neizdevās sagatavot !!!"), e.serverText(), this);
    }
}

// Runs one workbook: computed in a read transaction, written, and the outcome
// said; a workbook that could not be written is never reported as made.
void TO_AtzimesEdit::runWorkbook(const QString& fileName, const std::function<QString(const QString&)>& make)
{
    // The study year is checked here for both workbooks; their own methods hand it over unchecked.
    if (kv::core::CurrentValue(cmbMacGads).trimmed().isEmpty()) {
        kv::prompts().message(QStringLiteral("Lūdzu izvēlaties mācību gadu !!!"), kv::Prompts::Icon::Warning, {}, this);
        cmbMacGads->setFocus();
        return;
    }
    QString error, serverError;
    {
        // The hourglass is tied to this block, so it is gone before a message opens, and also when
        // make throws something other than DbError.
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        try {
            // make reads the data and writes the file. A text it returns is the writer's failure;
            // trouble with the database arrives as DbError.
            error = make(fileName);
        } catch (const kv::db::DbError& e) {
            serverError = e.serverText();
        }
    }
    if (!serverError.isEmpty()) {
        kv::prompts().failure(QStringLiteral("Atskaiti neizdevās sagatavot !!!"), serverError, this);
        return;
    }
    // The file name is filled in before the reason is appended, so a percent sign with a digit in
    // the system's text is not taken for a placeholder.
    if (!error.isEmpty()) {
        // the writer's reason names the file and what the system said
        kv::prompts().failure(QStringLiteral("Atskaites failu %1 neizdevās izveidot !!!\n").arg(fileName) + error, {}, this);
        return;
    }
    // written there a moment ago: the folder was the user's
    const kv::settings::Checked<QString> path = kv::documents::ReportOutputPath(fileName);
    kv::prompts().message(kv::core::FileMadeText(QStringLiteral("Atskaites fails %1 izveidots !!!").arg(fileName),
                                                 path ? *path : fileName),
                          kv::Prompts::Icon::Information, {}, this);
}

void TO_AtzimesEdit::writeResultsWorkbook()
{
    if (ComboKey(cmbStudijuProgramma) <= 0) {
        kv::prompts().message(QStringLiteral("Lūdzu izvēlaties studiju programmu !!!"), kv::Prompts::Icon::Warning, {}, this);
        cmbStudijuProgramma->setFocus();
        return;
    }
    ResultsRequest q;
    q.programme = ComboKey(cmbStudijuProgramma);
    q.studyYear = kv::core::CurrentValue(cmbMacGads).trimmed();
    q.planIndex = cmbIndividPlans->currentIndex();
    q.planText = kv::core::CurrentValue(cmbIndividPlans);
    // The session transaction is asked for inside the lambda, so this happens after the year check
    // and a DbError from it lands in runWorkbook's catch.
    runWorkbook(QStringLiteral("SekmesStudijuKursos.xlsx"), [q](const QString& file) {
        return WriteResultsWorkbook(ResultsByCourse(kv::core::sessionTransaction(), q), file);
    });
}

void TO_AtzimesEdit::writeRatingWorkbook()
{
    const QString year = kv::core::CurrentValue(cmbMacGads).trimmed();
    // An empty year does not reach Rating, because runWorkbook returns before calling this lambda.
    runWorkbook(QStringLiteral("Reitings.xlsx"), [year](const QString& file) {
        return WriteRatingWorkbook(Rating(kv::core::sessionTransaction(), year), file);
    });
}

} // namespace kv::teaching
