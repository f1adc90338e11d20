#pragma once

// The two imports of the student list's menu "Operācijas", whole: the right,
// the file dialog, the progress dialog and what the user is told at the end.
// The list re-reads itself afterwards, whatever they return.

class QString;
class QWidget;

namespace kv::masterdata {

// The question the CSV import's caller answers for a student already on
// file: "Atkārtojas students …  Vai vēlaties pievienot ierakstu vēlreiz ?"
// (Yes adds the student again).
bool AskAddDuplicateStudent(const QString& firstName, const QString& surname);

// "Studentu imports no CSV faila": needs right "03" (new). The file dialog
// starts from the file chosen last ("StudKlasif/StudentiCSV"), which it then
// remembers; every refused line is listed at the end. Returns whether a file
// was imported.
bool RunStudentCsvImport(QWidget* parent);

// "Studentu fotogrāfiju pievienošana pēc personas koda": needs right "03"
// (edit). The user picks any one file of the folder to import; the dialog
// starts in the photo folder setting, which it then remembers. Returns
// whether a folder was imported.
bool RunStudentPhotoImport(QWidget* parent);

} // namespace kv::masterdata
