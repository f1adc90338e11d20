#pragma once

// The export for the state education register: five ";"-separated text
// files (semesters S, students P, academic leave A, exchange E, diplomas D)
// built from the chosen study year and groups. Building the bytes and
// writing them to disk are apart, so tests compare the bytes.

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace kv::db {
class Transaction;
}

namespace kv::statereports {

struct ViisInput {
    QString studyYear;       // "2026/2027"
    QStringList groups;      // exact N_STUDENTS.GRUPA texts
    QDate previousExport;    // programme changes signed after it give "MP"
};

struct ViisFile {
    QChar letter;            // S, P, A, E or D
    QByteArray bytes;        // the whole file as written
};

struct ViisExportResult {
    QList<ViisFile> files;   // in writing order S, P, A, E, D
    // Students (and semesters) with a value that held ";" or a control
    // character, which was cleaned so that the record keeps its fields: each
    // once over all the files, named as the files show them,
    // "card number surname: field, field".
    QStringList cleaned;
};

// The lines of each file, framed: S in code page 1257, the rest UTF-8 with
// a byte-order mark, every line ended by CR LF.
ViisExportResult BuildViisFiles(kv::db::Transaction& tr, const ViisInput& input);

// Whether a live order of a programme-change kind naming the student was
// signed after the given day.
bool HasProgrammeChangeSince(kv::db::Transaction& tr, int student, const QDate& since);

// "<folder>/P2026_2027.csv".
QString ViisFileName(const QString& folder, QChar letter, const QString& studyYear);

// Writes every file whole in the user's private folder, owner-only, and
// moves them into the folder under their names only when all were written;
// on failure no file of this run is left behind under another name and the
// text names the file (or the private folder whose disk refused it) and the
// reason, and, when the moving stopped part-way, which files were already
// put in place and which not. Empty text: written.
QString WriteViisFiles(const QString& folder, const QString& studyYear, const QList<ViisFile>& files);

// Field texts shared by the line builders.
QString ViisDate(const QDate& d);         // "dd.MM.yyyy", empty for no date
QString ViisDateWhenSet(const QDate& d);  // empty unless later than 09.01.1900
QString ViisAmount(qint64 cents);         // "12,50": the workstation's decimal separator

} // namespace kv::statereports
