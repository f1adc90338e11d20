#pragma once

// The shared reading of every CSV import (students, teachers, and the grade,
// payment and invoice imports): one decoder, one line splitter, one date
// reader, one report and one summary. A new import is written like this:
//
//   ImportReport report = ReadImportFile(path, &lines);   // fileError set when it cannot be read
//   if (!report.fileError.isEmpty()) return report;
//   report.cancelled = !ForEachImportLine(lines, progress, [&](int number, const QString& line) {
//       if (IsBlankImportLine(line)) { ++report.emptyLines; return true; }
//       QStringList fields = …;                          // the line's fields, by position
//       if (QString why = UnstorableField(fields); !why.isEmpty()) { report.refuse(number, line, why); return true; }
//       std::optional<QDate> d = ReadImportDate(fields[4]);
//       … store the line in its savepoint of an ImportBatch (below), or report.refuse(number, line, reason) …
//       ++report.imported;
//       return true;                                      // false stops the import (report.stopped)
//   });
//   window: ShowImportResult(report, wording, this);
//
// Files: a byte-order mark decides the encoding; without one, UTF-16 is
// refused as UTF-16 without its mark, a file that is valid UTF-8 is UTF-8,
// one with nothing in it that is UTF-8 read wrongly is code page 1257, and
// one with UTF-8 characters beside bytes that are no UTF-8 is refused; a
// file that does not decode whole is refused naming the encoding and the
// line of its first fault (kv::cp1257::decodeFile, WithoutMark::ToldApart).
// Lines end in LF, CR LF or CR alike. Line numbers count from 1; a refusal
// names its line, the line's start and the whole reason.

#include "core/ui/Progress.h"
#include "platform/prompts/Prompts.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace kv::db {
class Connection;
class KeptStatements;
class Transaction;
class UnitOfWork;
} // namespace kv::db

namespace kv::ui {

// One line of the report: a refused line with its reason, or a remark on a
// line that was taken.
struct ImportNote {
    int line = 0;   // 1-based; 0 for the file as a whole
    QString text;   // complete, never cut short
};

// What an import did, for every CSV import alike.
struct ImportReport {
    int lines = 0;          // lines read, empty ones included
    int emptyLines = 0;     // passed over
    int imported = 0;       // rows stored
    int skipped = 0;        // already registered (or the user chose to skip them)
    int incomplete = 0;     // stored, but without something the line asked for (see notes)
    bool cancelled = false; // the user stopped it
    bool stopped = false;   // an error stopped it: the rest of the file was not read
    QString fileError;      // the file could not be read at all; nothing was imported
    QList<ImportNote> refused; // lines not taken, with the reason
    QList<ImportNote> notes;   // lines taken with a remark
    QList<int> keys;        // the rows created, in file order

    // A refused line, named by its first 30 characters: "\"start…\": reason".
    void refuse(int line, const QString& lineText, const QString& reason);
    // A line passed over as already there (counted in `skipped`), named the
    // same way among the notes with why.
    void skip(int line, const QString& lineText, const QString& why);
};

// The wording of one import's summary; empty texts are left out.
struct ImportWording {
    QString imported;   // "Importēti studenti"
    QString skipped;    // "Izlaisti atkārtoti studenti"
    bool skippedAlways = false; // show the skipped count even when it is 0
    QString incomplete; // "Importēti bez imatrikulācijas rīkojuma"
};

// The summary as the user reads it, one count per line; a file that could
// not be read says only that.
QString ImportSummary(const ImportReport& report, const ImportWording& wording);
// The refused lines and the remarks, each with its line number.
QString ImportDetails(const ImportReport& report);
// What an import tells at its end: the summary, then after an empty line the
// details when there are any (a file that could not be read: the summary alone).
QString ImportReportText(const ImportReport& report, const ImportWording& wording);

// What an import shows at its end, the same for every import: the summary
// and the first lines of the details in the box, each with its whole reason
// as one line of the text, which the box wraps between words (only a text far
// longer than any reason, a server's own, is cut there, after a whole word);
// when the details are longer than that, all of them wait behind the box's
// details, so the box fits the screen however many lines were refused
// (kv::ui::ListedResult, as every long list's box).
struct ImportResultMessage {
    QString text;   // the box's own text
    QString detail; // every refused line and remark; empty when the box holds them all
    kv::Prompts::Icon icon = kv::Prompts::Icon::Information; // a warning when a line was refused or remarked on,
                                                             // an error when the file or the import failed
};
ImportResultMessage ImportResult(const ImportReport& report, const ImportWording& wording);
// Shows ImportResult through the prompts.
void ShowImportResult(const ImportReport& report, const ImportWording& wording, QWidget* parent);

// Files that are read whole are refused above a size no real file of theirs
// reaches, before anything is read: a CSV import file, a picture file.
inline constexpr qint64 MaxImportFileBytes = 20 * 1024 * 1024;
inline constexpr qint64 MaxPictureFileBytes = 10 * 1024 * 1024;
// The refusal of a file larger than `limit` bytes; empty when it is not.
QString FileTooLargeMessage(const QString& path, qint64 limit);

// The file's lines; a file that cannot be read, is larger than
// MaxImportFileBytes or does not decode whole in its encoding gives no lines
// and a report whose fileError says why ("Failu … nevar atvērt: …", "Fails …
// ir pārāk liels …", "Failu … nevar nolasīt: UTF-16 tekstā …").
ImportReport ReadImportFile(const QString& path, QStringList* lines);
// The lines of an already decoded text (LF, CR LF or CR; no empty piece after
// the last line end).
QStringList SplitImportLines(const QString& text);

// Steps the progress once per line and hands each line on. Returns false
// when the user cancelled; a handler returning false stops the loop too.
bool ForEachImportLine(const QStringList& lines, Progress& progress,
                       const std::function<bool(int number, const QString& line)>& handle);

// A line with nothing but separators, blanks or control characters (a line
// of NUL bytes) holds no data.
bool IsBlankImportLine(const QString& line);

// Why a line's fields cannot be stored: the first field holding a character
// the database's code page 1257 lacks, or a control character; a character
// that would show as nothing (a second byte-order mark) is named by its code,
// "U+FEFF". Empty when all can.
QString UnstorableField(const QStringList& fields);
// The first character of `text` that the database's code page 1257 lacks,
// as UnstorableField names it: "zīme \"Ǆ\", ko datu bāzē nevar saglabāt
// (tās nav kodu tabulā 1257)". Empty when the code page has them all.
QString CharacterOutsideCodePage(const QString& text);

// A date of an import file: "dd.MM.yyyy" or "d.M.yyyy", blanks around it
// ignored; nothing for anything else, an empty field included.
std::optional<QDate> ReadImportDate(const QString& text);

// Lines stored in batches, for every import alike: one transaction on the
// connection, committed every `batchLines` accepted lines and by finish(),
// with the statements of a line kept prepared for the batch. Each line runs
// in a savepoint of its own on transaction(), so a refused line leaves
// nothing; an accepted line counts (its `taken` runs) only once its batch is
// committed. A crash loses at most the batch not yet committed, which
// importing the file again adds (lines already stored are skipped).
// Every look-up of a line reads through transaction() too, so it sees the
// rows the batch has stored already (a file that names a person twice).
// Whatever the import asks the user half-way goes through ask(), which
// commits the lines accepted so far first: no row of the import waits for
// an answer, so another workstation is not refused meanwhile.
//
//   kv::ui::ImportBatch batch(kv::core::sessionConnection(), report);
//   … for each line:
//       … look-ups on batch.transaction(); a question: if (!batch.ask([&] { … })) return false;
//       kv::db::Savepoint unit(batch.transaction());
//       … writes on batch.transaction(); a refusal returns, undoing the line …
//       unit.commit();
//       if (!batch.acceptedRow(number, line, key))   // or accepted(…, taken) when a line counts otherwise
//           return false; // the commit failed: the batch's lines are refused, report.stopped
//   batch.finish();     // also after a cancel: what was accepted is kept
class ImportBatch {
public:
    static constexpr int DefaultLines = 250;

    ImportBatch(kv::db::Connection& connection, ImportReport& report, int batchLines = DefaultLines);
    // A batch not finished is rolled back.
    ~ImportBatch();
    ImportBatch(const ImportBatch&) = delete;
    ImportBatch& operator=(const ImportBatch&) = delete;

    // The batch's transaction, begun with the first statement of a batch;
    // the same object for the whole import (a commit begins the next batch).
    kv::db::Transaction& transaction();
    // The line's savepoint was released: the line waits for its batch's
    // commit, which runs when the batch is full. False when that commit
    // failed: the batch's lines are then refused with the server's text
    // (nothing of them is stored) and report.stopped is set.
    bool accepted(int lineNo, const QString& line, std::function<void()> taken);
    // accepted() for a line that stored one row: once committed it counts as
    // imported and its key joins report.keys.
    bool acceptedRow(int lineNo, const QString& line, int key);
    // Commits the lines still waiting; false as for accepted().
    bool finish();
    // Asks the user something (`question` shows it and keeps the answer)
    // with nothing of the import held: the accepted lines are committed
    // first. Never inside a line's savepoint. False, without asking, when
    // that commit failed (as for accepted(); the import stops).
    bool ask(const std::function<void()>& question);
    // Accepted lines not yet committed.
    int pending() const { return int(m_pending.size()); }

private:
    struct Pending {
        int lineNo;
        QString line;
        std::function<void()> taken;
    };
    ImportReport& m_report;
    int m_batchLines;
    std::unique_ptr<kv::db::Transaction> m_tr;
    std::unique_ptr<kv::db::KeptStatements> m_kept; // of the batch under way, ends before its commit
    QList<Pending> m_pending;
};

// The student of a personal code for an import line, read in the batch's
// transaction (a student the file added is found too). Where several
// students share the code the user chooses one (the duplicate personal-code
// chooser) through the batch's ask(). 0: no student; -1: the batch's commit
// before the question failed (the import stops).
int ImportStudentKey(ImportBatch& batch, const QString& personalCode);

// For an import written in one transaction, which cannot commit half-way to
// ask: the user's choices for the personal codes several students share,
// asked before the transaction begins.
class StudentChoices {
public:
    // Asks about every code of `codes` that two or more (committed) students have, once each.
    void askAbout(const QStringList& codes);
    // The student of a personal code read in `tr`: the one chosen when
    // several share it (the first, when the code was not asked about).
    int key(kv::db::Transaction& tr, const QString& personalCode) const;

private:
    QHash<QString, int> m_chosen;
};

// Why a line's writes were refused, as the report says it: a lock held by
// another workstation in plain words, else "Kaut kas nav kārtībā !!!" and the
// server's text.
QString ImportWriteRefusal(const std::exception& error);

} // namespace kv::ui
