/*
 * Turns printout requests for students into Word documents filled from templates, and the final
 * grades into one CSV file. An entry function checks that the request names a current student or a
 * selection, gets its template and hands on a small function that reads the rows of one student.
 * documentsOf runs that function over the student keys through runWithProgress and RunForStudents,
 * which gather files, failures and warnings in a DocumentRun; tell then shows the run through
 * RunSummary. Reads share the session's transaction. RegisterStudentDocuments binds the entry
 * functions to printout ids and tells the database errors that escape them.
 */
#include "affairs/StudentDocumentItems.h"

#include "core/FileViewing.h"
#include "affairs/FinalGradesCsv.h"
#include "affairs/StudentDocuments.h"
#include "affairs/printouts/SemesterGradePrintout.h"
#include "affairs/printouts/StudentPrintouts.h"
#include "core/Amounts.h"
#include "core/MyProcLookups.h"
#include "core/MyProcStrings.h"
#include "core/PrintoutOpeners.h"
#include "core/Registry.h"
#include "core/Session.h"
#include "documents/ReportOutput.h"
#include "documents/WordEngine.h"
#include "platform/db/DbError.h"
#include "platform/db/KeptStatements.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/FileNames.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"
#include "platform/word/Package.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <optional>

namespace kv::affairs {

namespace {

namespace ids = kv::core::printout_ids;

// The session's transaction is borrowed here: nothing in these functions begins, commits or rolls
// it back, so they must stay read-only.
kv::db::Transaction& reading()
{
    return kv::core::sessionTransaction();
}

// The default icon suits refusals such as a missing template or an empty selection.
// FinalGradesFile passes Error when the file cannot be written and Information when it was.
void say(const QString& text, const kv::core::PrintoutRequest& r, kv::Prompts::Icon icon = kv::Prompts::Icon::Warning)
{
    kv::prompts().message(text, icon, {}, r.parent);
}

// The template the user picks in the template folder; empty when the dialog
// was cancelled or the file is not there (said so first).
QString chooseTemplate(const QString& title, const QString& defaultName, const kv::core::PrintoutRequest& r)
{
    // The folder and default name are just a proposal: the user may pick another file, and the
    // path that comes back is used as it is.
    const QString file = kv::prompts().openFile(title, QDir(kv::documents::TemplateFolder()).filePath(defaultName),
                                                QStringLiteral("DOCX faili (*.docx)"), r.parent);
    // A cancelled dialog is the user's own choice, so nothing is said; callers see the empty
    // string and return quietly.
    if (file.isEmpty())
        return {};
    if (!QFileInfo(file).isFile()) {
        say(QStringLiteral("Nav atrodams šablona fails !!!\n") + file, r);
        return {};
    }
    return file;
}

// A template of the template folder by name; empty (and said so) when missing.
QString fixedTemplate(const QString& name, const kv::core::PrintoutRequest& r)
{
    // No dialog is shown here, so the user has not seen the name before; the message therefore
    // gives the full path that was tried.
    const QString file = QDir(kv::documents::TemplateFolder()).filePath(name);
    if (!QFileInfo(file).isFile()) {
        say(QStringLiteral("Nav atrodams šablona fails !!!\n") + file, r);
        return {};
    }
    return file;
}

// Guards the documents made for a whole selection. The caller supplies the message because each
// one names its own document. On false the user has already been told, so the caller just returns.
bool needsSelection(const kv::core::PrintoutRequest& r, const QString& message)
{
    if (!r.studentKeys.isEmpty())
        return true;
    say(message, r);
    return false;
}

// Guards the documents made for one student, the current row, whatever is selected. A key of zero
// or less counts as no row.
bool needsCurrent(const kv::core::PrintoutRequest& r)
{
    if (r.currentKey > 0)
        return true;
    say(QStringLiteral("Sarakstā nav izvēlēts students !!!"), r);
    return false;
}

// Tells the outcome of a run: every file when the run lists them (`listed`)
// or the user stopped it, else only what failed (the Word engine tells where
// a single document is). After the program's end nobody is left to read it.
void tell(const QString& heading, const DocumentRun& run, const kv::core::PrintoutRequest& r, bool listed)
{
    if (run.end == kv::ui::RunEnd::Ended)
        return;
    // A contract made without trouble gives listed false, no failures and the end Done, so it
    // returns here in silence. The same contract with one failure goes on to the message.
    if (!listed && run.failed.isEmpty() && run.end != kv::ui::RunEnd::Cancelled)
        return;
    // Decides the icon alone, not the text: thirty files made with a single template warning still
    // show the warning icon, so the user reads past the list of files.
    const bool clean =
        run.failed.isEmpty() && run.warnings.isEmpty() && run.notOpened == 0 && run.end == kv::ui::RunEnd::Done;
    const kv::ui::ListedMessage m = RunSummary(heading, run);
    kv::prompts().message(m.text, clean ? kv::Prompts::Icon::Information : kv::Prompts::Icon::Warning, {}, r.parent,
                          m.detail);
}

// Runs `make` over the students with the progress dialog, closed before the
// outcome is told.
DocumentRun runWithProgress(const QList<int>& keys, const kv::core::PrintoutRequest& r,
                            kv::core::HeldRunMessages* held, const std::function<QString(int key)>& make)
{
    // every document reads through the same statements and fills the same
    // templates: the statements prepared and the templates unpacked once for the run
    kv::db::KeptStatements statements(reading());
    // Neither this object nor the statements above is mentioned again: they work by being alive
    // during the run. Both must stay named locals declared before RunForStudents is called, or
    // each document would prepare and unpack anew.
    kv::word::KeptPackages templates;
    kv::ui::DialogProgress progress(r.parent, QStringLiteral("Dokumentu veidošana"));
    DocumentRun run = RunForStudents(keys, progress, make, held);
    progress.finish();
    return run;
}

// Documents of the students `keys` from one template, rows by student, each
// into the student's own file; the outcome told under `heading`, listing
// the files when there are several or `always`.
void documentsOf(const kv::core::PrintoutRequest& r, const QList<int>& keys, const QString& templ, const QString& suffix,
                 const std::function<kv::db::RowSet(int key)>& rows, const QString& heading = {}, bool always = false,
                 const QStringList& multiLine = {})
{
    // One key with `always` false gives false, and the document's own entry point tells its
    // outcome. Two keys, or one key with `always` true as for the diploma supplements, give true
    // and a single summary at the end.
    const bool listed = always || keys.size() > 1;
    // a listed run tells once, at its end, what failed, what the template
    // warned of and that the desktop opens no document
    std::optional<kv::core::HeldRunMessages> held;
    if (listed)
        held.emplace();
    // The rows are read inside the run, one student at a time, so a database error in them is
    // recorded against that student by RunForStudents. WhereTold must agree with `held`: ByCaller
    // goes with a listed run, where the messages are collected, and ByEntryPoint with a single
    // document, where nobody collects them.
    DocumentRun run = runWithProgress(keys, r, held ? &*held : nullptr, [&](int key) {
        return kv::documents::MakeDOCFromRows(templ, StudentFileName(key, suffix), rows(key), std::nullopt,
                                              listed ? kv::documents::WhereTold::ByCaller
                                                     : kv::documents::WhereTold::ByEntryPoint,
                                              multiLine);
    });
    // Read after the whole run and before the reset below, which destroys the object holding the
    // list.
    if (held)
        run.notOpened = int(held->files().size());
    held.reset();
    tell(heading, run, r, listed);
}

// The same over the selected students.
void perStudent(const kv::core::PrintoutRequest& r, const QString& templ, const QString& suffix,
                const std::function<kv::db::RowSet(int key)>& rows, const QStringList& multiLine = {})
{
    // `always` is false here, so a selection of one student behaves as a single document and the
    // heading is seen just when the run lists its files.
    documentsOf(r, r.studentKeys, templ, suffix, rows, QStringLiteral("Dokumenti saglabāti failos :"), false, multiLine);
}

} // namespace

// RunEach drives two callbacks for a student: the first gives the name for the progress, the
// second makes the document and answers whether to go on. An empty file name from `make` means
// failure. `held` may be null, and then no warnings or detailed reasons are collected.
DocumentRun RunForStudents(const QList<int>& keys, kv::ui::Progress& progress,
                           const std::function<QString(int key)>& make, kv::core::HeldRunMessages* held)
{
    DocumentRun run;
    int done = 0;
    QString name;
    // each warning once, with the students it was said of
    QStringList warned;
    // Runs parallel to `warned`: entry i holds the names of the students that warning i was said
    // of, so the two lists must grow together.
    QList<QStringList> warnedOf;
    run.end = kv::ui::RunEach(
        keys.size(), progress,
        [&](int i) {
            // Kept outside the callback because the making step below puts it in front of its
            // failures and warnings. That step depends on the name being fetched first for the
            // same student.
            name = kv::core::StudentName(reading(), keys[i]);
            return name;
        },
        [&](int i) {
            // Counted before the attempt, so a student whose document fails is still one that was
            // tried and does not appear in notDone.
            ++done;
            try {
                const QString file = make(keys[i]);
                // Taken after each document, also a successful one, so that what was said is put
                // down to this student and not to the next.
                const kv::core::HeldRunMessages::FileMessages said =
                    held ? held->take() : kv::core::HeldRunMessages::FileMessages{};
                for (const QString& warning : said.warnings) {
                    // With a warning said for students A and B, A finds no entry and adds one at
                    // the end, while B finds that index and just adds the name. The text is the
                    // key, so warnings differing in a single character stay separate.
                    qsizetype at = warned.indexOf(warning);
                    if (at < 0) {
                        at = warned.size();
                        warned << warning;
                        warnedOf << QStringList();
                    }
                    warnedOf[at] << name;
                }
                if (file.isEmpty()) {
                    // The engine's own reason is preferred; the general text stands in when
                    // nothing was collected, as in a run without `held`.
                    run.failed << name + QStringLiteral(": ")
                            + (said.failure.isEmpty() ? QStringLiteral("dokuments nav izveidots") : said.failure);
                    if (!said.detail.isEmpty())
                        run.failureDetails << name + QStringLiteral(": ") + said.detail;
                    // the next student's document would meet the same: no
                    // use trying the whole college
                    if (said.failsEvery) {
                        // Recorded apart from run.end so that RunSummary can say the work stopped
                        // because of the error and not because the user broke it off.
                        run.stoppedOnFailure = true;
                        return false;
                    }
                } else {
                    run.made << file;
                }
            } catch (const kv::db::DbError& e) {
                // A database error costs this student's document alone: the callback still returns
                // true and the run moves to the next one.
                run.failed << name + QStringLiteral(": ") + e.serverText();
            }
            return true;
        });
    // With ten students and a failure at the third that would repeat for all, `done` is 3 and 7
    // are left. A run that goes through gives 0.
    run.notDone = keys.size() - done;
    // A warning of one student reads "name: warning"; one shared by three reads "warning
    // (dokumentos: 3)", without the names, so a faulty template does not fill the message with
    // near-equal lines.
    for (qsizetype i = 0; i < warned.size(); ++i)
        run.warnings << (warnedOf[i].size() == 1 ? warnedOf[i][0] + QStringLiteral(": ") + warned[i]
                                                 : warned[i] + QStringLiteral(" (dokumentos: %1)").arg(warnedOf[i].size()));
    return run;
}

// Builds the message without showing it, so the text depends on the run and the heading alone.
// Lists come first, then notes on what was not opened or not tried, while the technical details go
// to the separate detail text.
kv::ui::ListedMessage RunSummary(const QString& heading, const DocumentRun& run)
{
    // the box shows a few files; past them, it says how many there are
    QString counts;
    // The three lists are added up because they share one box. At or below the limit `counts`
    // stays empty, since the lines themselves can be seen; above it the failed are counted as
    // well, but only when there are some.
    if (run.made.size() + run.failed.size() + run.warnings.size() > kv::ui::ShownListLines) {
        counts = QStringLiteral("Izveidoti dokumenti: %1").arg(run.made.size());
        if (!run.failed.isEmpty())
            counts += QStringLiteral("\nNav izveidoti: %1").arg(run.failed.size());
    }
    // what went wrong first, so the box names it however many files there are
    kv::ui::ListedMessage m = kv::ui::ListedResult(counts, {{QStringLiteral("Nav izveidoti :"), run.failed},
                                                            {QStringLiteral("Brīdinājumi par veidni :"), run.warnings},
                                                            {heading, run.made}});
    QStringList notes;
    if (run.notOpened > 0)
        notes << QStringLiteral("Izveidotos dokumentus (%1) neizdevās atvērt. ").arg(run.notOpened)
                     + kv::core::NoProgramForKind;
    // Picks the singular or plural Latvian word to agree with the number; it is used just in the
    // two notes below, which both need notDone above zero.
    const QString students = kv::core::CountWord(run.notDone, QStringLiteral("studentam"), QStringLiteral("studentiem"));
    // Must be tested before the plain case, which would also match and blame an interruption. If
    // the failure falls on the last student, notDone is 0 and neither note appears, as no work was
    // left out.
    if (run.notDone > 0 && run.stoppedOnFailure)
        notes << QStringLiteral("Darbs apturēts pēc pirmās kļūdas, jo tā atkārtotos katram studentam: vēl %1 %2 "
                                "dokumenti nav veidoti.")
                     .arg(run.notDone)
                     .arg(students);
    else if (run.notDone > 0)
        notes << QStringLiteral("Darbs pārtraukts: vēl %1 %2 dokumenti nav veidoti.").arg(run.notDone).arg(students);
    // The blank line is put in only when there is text before it, so a message made of notes alone
    // does not open with empty lines.
    if (!notes.isEmpty())
        m.text += (m.text.isEmpty() ? QString() : QStringLiteral("\n\n")) + notes.join(QStringLiteral("\n\n"));
    // the libraries' own words on the failures wait behind the details
    if (!run.failureDetails.isEmpty())
        m.detail += (m.detail.isEmpty() ? QString() : QStringLiteral("\n\n"))
            + kv::ui::ListedText({{QStringLiteral("Sīkāk par kļūdām :"), run.failureDetails}});
    return m;
}

// Gives surname, name, key and suffix joined by underscores: key 57 with the suffix
// "_StudijuKarte.docx" ends in "_57_StudijuKarte.docx". The same student and suffix give the same
// name again as long as the stored name is unchanged.
QString StudentFileName(int studentIsn, const QString& suffix)
{
    const kv::db::RowSet rs = kv::db::Query::select(reading(),
        QStringLiteral("SELECT UZVARDS, VARDS FROM N_STUDENTS WHERE ISN = :ISN"), {{QStringLiteral("ISN"), studentIsn}});
    // the key tells students of one name apart; the name is cut, never the key
    const QString key = QString::number(studentIsn);
    // Without a student row there is no name to show, so key 57 gives "57_StudijuKarte.docx",
    // which is still distinct by student.
    if (rs.isEmpty())
        return kv::settings::SafeFileName(key + suffix);
    const QString tail = u'_' + key + suffix;
    const QString name = rs.rows[0].value(0).toString().trimmed() + u'_' + rs.rows[0].value(1).toString().trimmed();
    // Counted in UTF-8 bytes, not characters, because Latvian letters such as "ņ" take two. The
    // tail "_57_StudijuKarte.docx" is 21 bytes, so the name may use the limit less 21. The lower
    // bound of 1 keeps the room positive under a very long suffix.
    const int room = std::max(1, kv::settings::SafeFileNameBytes - int(tail.toUtf8().size()));
    // The inner call shortens the name alone. Joining first and cutting afterwards could lose the
    // key or the extension; the outer call then treats the joined name as a whole.
    return kv::settings::SafeFileName(kv::settings::SafeFileName(name, room) + tail);
}

// Works on the current student, not on the selection. `chooseFile` decides whether the user picks
// the template or the standard one is taken without asking; the rows and the resulting file name
// are the same both ways.
void ContractDocument(const kv::core::PrintoutRequest& r, bool chooseFile)
{
    if (!needsCurrent(r))
        return;
    const QString templ = chooseFile ? chooseTemplate(QStringLiteral("Izvēlaties šablona failu"),
                                                      QStringLiteral("StudijuLigums.docx"), r)
                                     : fixedTemplate(QStringLiteral("StudijuLigums.docx"), r);
    if (templ.isEmpty())
        return;
    documentsOf(r, {r.currentKey}, templ, QStringLiteral("_StudijuLigums.docx"),
                [](int key) { return ContractRows(reading(), key); });
}

namespace {

// The exam sheet and the schedule: a semester first, one for all students.
void semesterDocuments(const kv::core::PrintoutRequest& r, const QString& noneMessage, const QString& title,
                       const QString& templName, const QString& suffix, bool examSheet)
{
    // The semester is asked once, before the selection is checked, and holds for all students of
    // the run. A key of 0 means none was picked, and then the user is told that no documents are
    // made.
    const int semester = SemesterKeyOf(PickSemester(r.parent));
    if (semester == 0) {
        say(QStringLiteral("Semestris nav izvēlēts, dokumenti netiek veidoti !!!"), r);
        return;
    }
    if (!needsSelection(r, noneMessage))
        return;
    const QString templ = chooseTemplate(title, templName, r);
    if (templ.isEmpty())
        return;
    // The function captures by reference, which holds because the whole run ends inside this call;
    // it must not be stored for later.
    perStudent(r, templ, suffix, [&](int key) {
        return examSheet ? ExamSheetRows(reading(), key, semester) : ScheduleRows(reading(), key, semester);
    });
}

} // namespace

void ExamSheetDocuments(const kv::core::PrintoutRequest& r)
{
    // The last argument picks the rows: true reads the exam sheet, false the schedule. It has to
    // match the template and suffix passed beside it, since nothing checks that they belong
    // together.
    semesterDocuments(r, QStringLiteral("Nav izvēlēti studenti, kuriem drukāt idividuāli ieskaišu lapu !!!"),
                      QStringLiteral("Izvēlaties individuālo ieskaišu lapas failu"),
                      QStringLiteral("IndividIeskLapa.docx"), QStringLiteral("_IndividIeskLapa.docx"), true);
}

void ScheduleDocuments(const kv::core::PrintoutRequest& r)
{
    semesterDocuments(r, QStringLiteral("Nav izvēlēti studenti, kuriem drukāt individuālo grafiku !!!"),
                      QStringLiteral("Izvēlaties individuālo grafika failu"), QStringLiteral("IndividGrafiks.docx"),
                      QStringLiteral("_IndividGrafiks.docx"), false);
}

void AcademicCertificateDocuments(const kv::core::PrintoutRequest& r)
{
    if (!needsSelection(r, QStringLiteral("Nav izvēlēti studenti, kuriem drukāt akadēmisko izziņu !!!")))
        return;
    const QString templ = chooseTemplate(QStringLiteral("Izvēlaties akadēmisko izziņu failu"),
                                         QStringLiteral("AkademiskaIzzina.docx"), r);
    if (templ.isEmpty())
        return;
    // The key alone decides the rows, so the function captures nothing; the transaction is fetched
    // anew through reading() for each student.
    perStudent(r, templ, QStringLiteral("_AkademiskaIzzina.docx"),
               [](int key) { return AcademicCertificateRows(reading(), key); });
}

void StudyCardDocuments(const kv::core::PrintoutRequest& r)
{
    if (!needsSelection(r, QStringLiteral("Nav izvēlēti studenti, kuriem drukāt studiju karti !!!")))
        return;
    const QString templ = chooseTemplate(QStringLiteral("Izvēlaties studiju kartes failu"),
                                         QStringLiteral("StudijuKarte.docx"), r);
    if (templ.isEmpty())
        return;
    // The extra list names what may span several lines in the filled template; the two-template
    // study card passes the same list, so a change to it reaches both.
    perStudent(r, templ, QStringLiteral("_StudijuKarte.docx"), [](int key) { return StudyCardRows(reading(), key); },
               StudyCardMultiLine());
}

// Makes one document for the current student out of two templates and three row sets, which is why
// it calls runWithProgress and tell directly instead of documentsOf, whose documents have one
// template and one row set.
void StudyCardTwoDocument(const kv::core::PrintoutRequest& r)
{
    if (!needsCurrent(r))
        return;
    const QString chosen = kv::prompts().openFile(QStringLiteral("Izvēlaties šablona failu"),
                                                  QDir(kv::documents::TemplateFolder()).filePath(QStringLiteral("StudijuKarte_1.docx")),
                                                  QStringLiteral("DOCX faili (*.docx)"), r.parent);
    if (chosen.isEmpty())
        return;
    // the chosen file only names the folder that holds both templates
    const QDir folder = QFileInfo(chosen).dir();
    QStringList templates;
    // Both templates must be there before anything is read or made; the first one missing is named
    // and ends the command. Their order in the list is the order handed to the document maker.
    for (const QString& name : {QStringLiteral("StudijuKarte_1.docx"), QStringLiteral("StudijuKarte_2.docx")}) {
        const QString file = folder.filePath(name);
        if (!QFileInfo(file).isFile()) {
            say(QStringLiteral("Nav atrodams šablona fails !!!\n") + file, r);
            return;
        }
        templates << file;
    }
    // No messages are held for this single document: the entry point tells its own trouble, and
    // tell below adds a message only on a failure or a cancelled run.
    const DocumentRun run = runWithProgress({r.currentKey}, r, nullptr, [&](int key) {
        const StudyCardSets sets = StudyCardTwoRows(reading(), key);
        return kv::documents::MakeDOCFromRowsList(templates, {sets.student, sets.grades, sets.stateExams},
                                                  StudentFileName(key, QStringLiteral("_StudijuKarte.docx")),
                                                  kv::documents::WhereTold::ByEntryPoint, StudyCardMultiLine());
    });
    tell(QString(), run, r, false);
}

void TransferProtocolDocument(const kv::core::PrintoutRequest& r)
{
    if (!needsCurrent(r))
        return;
    const QString templ = chooseTemplate(QStringLiteral("Izvēlaties šablona failu"),
                                         QStringLiteral("ParskProtokols.docx"), r);
    if (templ.isEmpty())
        return;
    documentsOf(r, {r.currentKey}, templ, QStringLiteral("_ParskProtokols.docx"),
                [](int key) { return TransferProtocolRows(reading(), key); });
}

// The language sets the proposed template, the file suffix and the rows, but the user may still
// pick another template. The two suffixes differ, so the Latvian and English supplements of one
// student do not overwrite each other.
void SupplementDocuments(const kv::core::PrintoutRequest& r, bool english)
{
    if (!needsSelection(r, QStringLiteral("Nav izvēlēti studenti,kuriem drukāt diploma pielikumu !!!")))
        return;
    const QString templ = chooseTemplate(QStringLiteral("Izvēlaties šablona failu"),
                                         english ? QStringLiteral("DiplomaPielKartEN.docx")
                                                 : QStringLiteral("DiplomaPielKartLV.docx"), r);
    if (templ.isEmpty())
        return;
    const QString suffix = english ? QStringLiteral("_DiplomaPielikumsEN.docx") : QStringLiteral("_DiplomaPielikums.docx");
    // Each supplement is written as a new file from the template; only
    // what was written is reported as saved.
    GroupMarkCache groups;
    // The cache lives as long as this command and is shared by its students, so a later command
    // starts empty and reads the marks again. The final true lists the files even for one student.
    documentsOf(r, r.studentKeys, templ, suffix,
                [english, &groups](int key) {
                    return SupplementRows(reading(), key,
                                          english ? SupplementLanguage::English : SupplementLanguage::Latvian,
                                          &groups);
                },
                QStringLiteral("Diploma pielikumi saglabāti failos :"), true);
}

void ItalianSupplementDocument(const kv::core::PrintoutRequest& r)
{
    if (!needsCurrent(r))
        return;
    const QString templ = chooseTemplate(QStringLiteral("Izvēlaties šablona failu"),
                                         QStringLiteral("DiplomaPielIT.docx"), r);
    if (templ.isEmpty())
        return;
    documentsOf(r, {r.currentKey}, templ, QStringLiteral("_DiplomaPielIT.docx"),
                [](int key) { return ItalianSupplementRows(reading(), key); });
}

// Writes one CSV for the whole selection, with no template and no per-student run, so an error
// leaves no file path to return. Gives the path of the written file, or an empty string after the
// user has been told why there is none.
QString FinalGradesFile(const kv::core::PrintoutRequest& r)
{
    if (!needsSelection(r, QStringLiteral("Nav izvēlēti studenti, kuriem sagatavot atsakiti !!!")))
        return {};
    // Settled before the grades are read, so a refused output place is told without querying the
    // database first.
    const kv::settings::Checked<QString> path = kv::documents::ReportOutputPath(QString::fromLatin1(FinalGradesFileName));
    if (!path) {
        say(kv::documents::OutputRefusedText(
                QStringLiteral("Failu \"%1\" neizdevās ierakstīt !!!").arg(QLatin1String(FinalGradesFileName)), path.refusal()),
            r, kv::Prompts::Icon::Error);
        return {};
    }
    try {
        // The decimal sign follows the workstation, so grades with a fraction match the number
        // format used there.
        const QByteArray bytes = FinalGradesCsv(reading(), r.studentKeys, kv::core::WorkstationDecimalPoint());
        // personal codes: a file only its owner reads
        if (const auto why = kv::settings::privateFileNotWritten(*path, bytes)) {
            say(*why, r, kv::Prompts::Icon::Error);
            return {};
        }
    } catch (const kv::db::DbError& e) {
        // Caught here so that the message speaks of reading the grades; the wrapper in
        // RegisterStudentDocuments would give the general text about documents.
        kv::prompts().failure(QStringLiteral("Gala atzīmes nolasīt neizdevās !!!"), e.serverText(), r.parent);
        return {};
    }
    say(kv::core::FileMadeText(QStringLiteral("Atskaites fails GalaAtzimesStudijuKursos.csv izveidots !!!"), *path), r,
        kv::Prompts::Icon::Information);
    return *path;
}

void RegisterStudentDocuments(kv::core::Registry& registry)
{
    // Wraps a handler so that a database error outside the per-student run, such as one while
    // choosing the semester, ends in a message at the request's window. Other exception types pass
    // through.
    const auto add = [&registry](const char* id, std::function<void(const kv::core::PrintoutRequest&)> handler) {
        // The handler is captured by value because the registered function is kept after `add` has
        // returned.
        registry.addPrintout(QString::fromLatin1(id), [handler](const kv::core::PrintoutRequest& r) {
            try {
                handler(r);
            } catch (const kv::db::DbError& e) {
                kv::prompts().failure(QStringLiteral("Dokumentu sagatavot neizdevās !!!"), e.serverText(), r.parent);
            }
        });
    };
    // Two ids share one function and differ in the flag: the first takes the standard template,
    // the second lets the user choose.
    add(ids::ContractDocument, [](const kv::core::PrintoutRequest& r) { ContractDocument(r, false); });
    add(ids::ContractDocumentChosen, [](const kv::core::PrintoutRequest& r) { ContractDocument(r, true); });
    add(ids::ExamSheetDocument, &ExamSheetDocuments);
    add(ids::ScheduleDocument, &ScheduleDocuments);
    add(ids::AcademicCertificateDocument, &AcademicCertificateDocuments);
    add(ids::StudyCardDocument, &StudyCardDocuments);
    add(ids::StudyCardTwoDocument, &StudyCardTwoDocument);
    add(ids::TransferProtocolDocument, &TransferProtocolDocument);
    add(ids::SupplementLatvian, [](const kv::core::PrintoutRequest& r) { SupplementDocuments(r, false); });
    add(ids::SupplementEnglish, [](const kv::core::PrintoutRequest& r) { SupplementDocuments(r, true); });
    add(ids::SupplementItalian, &ItalianSupplementDocument);
    // A printout handler returns nothing, so the path is dropped here; the user has already read
    // it in the message.
    add(ids::FinalGrades, [](const kv::core::PrintoutRequest& r) { FinalGradesFile(r); });
}

} // namespace kv::affairs
