/*
 * Runs the student CSV import and the photo import as whole dialogues: check the right, ask for a
 * file, remember the choice, import under a progress window, then report. Both give up with false
 * when the right is missing or no file is chosen, before any setting is written. The question
 * about duplicates is handed to the CSV import as a callback, so it comes up in the middle of the
 * run.
 */
#include "masterdata/imports/StudentImportDialogs.h"

#include "core/Rights.h"
#include "core/ui/Progress.h"
#include "masterdata/imports/StudentCsvImport.h"
#include "masterdata/imports/StudentPhotoImport.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"
#include "masterdata/MasterRights.h"

#include <QFileInfo>

namespace kv::masterdata {

namespace {

bool allowed(const QString& code, int flag, const QString& message, QWidget* parent)
{
    if (kv::core::HasRight(code, flag))
        return true;
    kv::prompts().message(message, kv::Prompts::Icon::Warning, QString(), parent);
    return false;
}

} // namespace

// Any answer but Yes counts as no, and the import then skips the line. Both names go into one arg
// call, so a "%2" inside the first name is not replaced by the surname.
bool AskAddDuplicateStudent(const QString& firstName, const QString& surname)
{
    return kv::prompts().ask(QStringLiteral("Atkārtojas students %1 %2\nVai vēlaties pievienot ierakstu vēlreiz ?")
                                 .arg(firstName, surname),
                             kv::Prompts::Buttons::YesNo, QString(), kv::Prompts::Icon::Question)
        == kv::Prompts::Answer::Yes;
}

// True means the import was run, not that students were added: a cancelled run or an unreadable
// file also returns true.
bool RunStudentCsvImport(QWidget* parent)
{
    if (!allowed(rights::Students, kv::core::New, QStringLiteral("Jums nav tiesību pievienot studentus !!!"), parent))
        return false;
    const QString key = QStringLiteral("StudKlasif/StudentiCSV");
    auto settings = kv::settings::kolvara();
    const QString last = settings ? settings->value(key).toString() : QString();
    const QString path = kv::prompts().openFile(QStringLiteral("Izvēlaties CSV failu, no kura  importēt"), last,
                                                QStringLiteral("CSV faili (*.CSV *.csv)"), parent);
    if (path.isEmpty())
        return false;
    // Stored before the import starts, so the path is remembered even when the run is cancelled or
    // stops.
    if (settings)
        settings->setValue(key, path);

    StudentImportReport report;
    {
        // The block destroys the progress window before the result is shown.
        kv::ui::DialogProgress progress(parent, QStringLiteral("Studentu imports no CSV faila"));
        report = ImportStudentCsvFile(path, progress, &AskAddDuplicateStudent);
    }
    kv::ui::ShowImportResult(report, StudentImportWording(), parent);
    return true;
}

bool RunStudentPhotoImport(QWidget* parent)
{
    if (!allowed(rights::Students, kv::core::Edit, QStringLiteral("Jums nav tiesību labot studentus !!!"), parent))
        return false;
    const QString file = kv::prompts().openFile(QStringLiteral("Norādiet JPG failu katalogu (izvēloties vienu failu)"),
                                                StudentPhotoFolder(), QStringLiteral("JPG faili (*.JPG *.jpg)"), parent);
    if (file.isEmpty())
        return false;
    // Only the folder of the chosen file matters: picking /foto/a.jpg passes /foto to the import.
    const QString folder = QFileInfo(file).absolutePath();
    SetStudentPhotoFolder(folder);

    PhotoImportReport report;
    {
        kv::ui::DialogProgress progress(parent, QStringLiteral("Studentu fotogrāfiju pievienošana"));
        report = ImportStudentPhotos(folder, progress);
    }
    // Only a run stopped by a file gives a message here; the result is true either way, as earlier
    // photos stay stored.
    if (!report.failedFile.isEmpty())
        kv::prompts().failure(QStringLiteral("Fotogrāfiju pievienošana apturēta pie faila %1: %2 !!!\n"
                                             "Iepriekšējās fotogrāfijas ir saglabātas (%3).")
                                  .arg(report.failedFile, report.error)
                                  .arg(report.filesStored),
                              {}, parent);
    return true;
}

} // namespace kv::masterdata
