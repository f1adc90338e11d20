#pragma once

// The handlers of the student list's document items: each chooses its
// template in the template folder, fills one document per student and, over
// several students, goes on after one student's failure and ends with what
// was made and what was not.

#include "core/ui/ListedResult.h"
#include "core/ui/Progress.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace kv::core {
class HeldRunMessages;
class Registry;
struct PrintoutRequest;
}

namespace kv::affairs {

// What a run over several students made.
struct DocumentRun {
    QStringList made;   // written files
    QStringList failed; // "Vārds Uzvārds: why"
    QStringList failureDetails; // "Vārds Uzvārds: the library's own words", for the details only
    QStringList warnings; // what the documents' maker warned of, each once
    int notOpened = 0;  // of the written files, those the desktop could not open
    int notDone = 0;    // students the run stopped before
    bool stoppedOnFailure = false; // stopped after a failure every student would meet
    kv::ui::RunEnd end = kv::ui::RunEnd::Done;
};
// Runs `make` for each student, one at a time with a progress step naming
// the student; an empty result or a database error is that student's
// failure, and the run goes on. The user's "Pārtraukt" and the program's end
// stop it: no document is begun after either. While `held` stands, each
// failure is named with the reason the maker gave and its warnings are
// gathered; a failure every student would meet (a damaged template, a report
// folder or disk that takes no file) stops the run after the first.
DocumentRun RunForStudents(const QList<int>& keys, kv::ui::Progress& progress,
                           const std::function<QString(int key)>& make, kv::core::HeldRunMessages* held = nullptr);
// What went wrong first: the failures, then the warnings; then
// "<heading>\n<files>"; when the desktop could not open the files, how
// many; when the run was stopped, why and how many students were left. A run
// over a whole college fits the box: past the few lines it shows, the counts
// come first and every failure, warning and file waits behind the details.
kv::ui::ListedMessage RunSummary(const QString& heading, const DocumentRun& run);

// The file of one student's document: "Uzvārds_Vārds_<key>" + suffix,
// reduced to a safe file name. The key keeps students of one name apart
// (each has a file of their own) and survives however long the name is:
// only the name is cut, to what the file system takes
// (kv::settings::SafeFileName).
QString StudentFileName(int studentIsn, const QString& suffix);

// Each handler below; the request carries the list's selection and row.
void ContractDocument(const kv::core::PrintoutRequest& r, bool chooseFile);
void ExamSheetDocuments(const kv::core::PrintoutRequest& r);
void ScheduleDocuments(const kv::core::PrintoutRequest& r);
void AcademicCertificateDocuments(const kv::core::PrintoutRequest& r);
void StudyCardDocuments(const kv::core::PrintoutRequest& r);
void StudyCardTwoDocument(const kv::core::PrintoutRequest& r);
void TransferProtocolDocument(const kv::core::PrintoutRequest& r);
void SupplementDocuments(const kv::core::PrintoutRequest& r, bool english);
void ItalianSupplementDocument(const kv::core::PrintoutRequest& r);
// Writes the final grades file to the report folder; the written path or
// empty.
QString FinalGradesFile(const kv::core::PrintoutRequest& r);

void RegisterStudentDocuments(kv::core::Registry& registry);

} // namespace kv::affairs
