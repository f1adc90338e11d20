#include "core/ui/ImportLines.h"

#include "core/DateFormat.h"
#include "core/MyProcLookups.h"
#include "core/Session.h"
#include "core/ui/ListedResult.h"
#include "core/ui/WriteFailure.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/KeptStatements.h"

#include <QFile>
#include <QFileInfo>

namespace kv::ui {

namespace {

// a line named by its first 30 characters
QString namedLine(const QString& lineText, const QString& text)
{
    return u'"' + lineText.left(30) + QStringLiteral("\": ") + text;
}

} // namespace

void ImportReport::refuse(int line, const QString& lineText, const QString& reason)
{
    refused << ImportNote{line, namedLine(lineText, reason)};
}

void ImportReport::skip(int line, const QString& lineText, const QString& why)
{
    ++skipped;
    notes << ImportNote{line, namedLine(lineText, why)};
}

QString ImportSummary(const ImportReport& r, const ImportWording& w)
{
    if (!r.fileError.isEmpty())
        return r.fileError;
    QStringList out;
    if (!w.imported.isEmpty())
        out << QStringLiteral("%1: %2").arg(w.imported).arg(r.imported);
    if (!w.skipped.isEmpty() && (r.skipped || w.skippedAlways))
        out << QStringLiteral("%1: %2").arg(w.skipped).arg(r.skipped);
    if (!w.incomplete.isEmpty() && r.incomplete)
        out << QStringLiteral("%1: %2").arg(w.incomplete).arg(r.incomplete);
    if (!r.refused.isEmpty())
        out << QStringLiteral("Neimportētas rindas: %1").arg(r.refused.size());
    if (r.emptyLines)
        out << QStringLiteral("Tukšas rindas (izlaistas): %1").arg(r.emptyLines);
    if (r.cancelled)
        out << QStringLiteral("Imports pārtraukts; iepriekšējās rindas ir saglabātas.");
    if (r.stopped)
        out << QStringLiteral("Imports apturēts kļūdas dēļ; iepriekšējās rindas ir saglabātas.");
    return out.join(u'\n');
}

namespace {

// The refused lines and the remarks, each with its line number.
QList<ListedSection> importSections(const ImportReport& r)
{
    const auto list = [](const QList<ImportNote>& notes) {
        QStringList out;
        for (const ImportNote& n : notes)
            out << (n.line > 0 ? QStringLiteral("%1. rinda: %2").arg(n.line).arg(n.text) : n.text);
        return out;
    };
    return {{QStringLiteral("Neimportētās rindas:"), list(r.refused)}, {QStringLiteral("Piezīmes:"), list(r.notes)}};
}

} // namespace

QString ImportDetails(const ImportReport& r)
{
    return ListedText(importSections(r));
}

QString ImportReportText(const ImportReport& report, const ImportWording& wording)
{
    const QString summary = ImportSummary(report, wording);
    const QString details = ImportDetails(report);
    return details.isEmpty() || !report.fileError.isEmpty() ? summary : summary + QStringLiteral("\n\n") + details;
}

ImportResultMessage ImportResult(const ImportReport& report, const ImportWording& wording)
{
    ImportResultMessage m;
    if (!report.fileError.isEmpty() || report.stopped)
        m.icon = kv::Prompts::Icon::Error;
    else if (!report.refused.isEmpty() || !report.notes.isEmpty())
        m.icon = kv::Prompts::Icon::Warning;
    if (!report.fileError.isEmpty()) {
        m.text = ImportSummary(report, wording);
        return m;
    }
    const ListedMessage listed = ListedResult(ImportSummary(report, wording), importSections(report),
                                              QStringLiteral("rinda"), QStringLiteral("rindas"));
    m.text = listed.text;
    m.detail = listed.detail;
    return m;
}

void ShowImportResult(const ImportReport& report, const ImportWording& wording, QWidget* parent)
{
    const ImportResultMessage m = ImportResult(report, wording);
    kv::prompts().message(m.text, m.icon, {}, parent, m.detail);
}

QStringList SplitImportLines(const QString& text)
{
    return kv::cp1257::splitLines(text);
}

QString FileTooLargeMessage(const QString& path, qint64 limit)
{
    const qint64 size = QFileInfo(path).size();
    if (size <= limit)
        return {};
    const auto mb = [](qint64 bytes) { return QString::number(double(bytes) / (1024 * 1024), 'f', 1); };
    return QStringLiteral("Fails %1 ir pārāk liels (%2 MB); var nolasīt failu līdz %3 MB.").arg(path, mb(size), mb(limit));
}

ImportReport ReadImportFile(const QString& path, QStringList* lines)
{
    ImportReport report;
    lines->clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        report.fileError = QStringLiteral("Failu %1 nevar atvērt: %2").arg(path, file.errorString());
        return report;
    }
    // a whole file is decoded at once: a huge one is refused before it is read
    if (file.size() > MaxImportFileBytes) {
        report.fileError = FileTooLargeMessage(path, MaxImportFileBytes);
        return report;
    }
    // a file that does not decode whole is not guessed at: the text could
    // miss a letter of its last field without anyone seeing it
    QString failure;
    const QString text = kv::cp1257::decodeFile(file.readAll(), kv::cp1257::WithoutMark::ToldApart, &failure);
    if (!failure.isEmpty()) {
        report.fileError = QStringLiteral("Failu %1 nevar nolasīt: %2. Nekas netika importēts.").arg(path, failure);
        return report;
    }
    *lines = SplitImportLines(text);
    report.lines = int(lines->size());
    return report;
}

bool ForEachImportLine(const QStringList& lines, Progress& progress,
                       const std::function<bool(int number, const QString& line)>& handle)
{
    progress.start(int(lines.size()));
    for (int i = 0; i < lines.size(); ++i) {
        if (!progress.step(QStringLiteral("%1. rinda no %2").arg(i + 1).arg(lines.size())))
            return false;
        if (!handle(i + 1, lines[i]))
            break;
    }
    return true;
}

bool IsBlankImportLine(const QString& line)
{
    for (const QChar c : line)
        if (c != u';' && !c.isSpace() && c.category() != QChar::Other_Control)
            return false;
    return true;
}

namespace {

// A character as a refusal names it: in quotes when it shows, by its code when
// in quotes it would be nothing.
QString characterText(char32_t c)
{
    const QString sign = kv::cp1257::signText(c);
    if (kv::cp1257::showsAlone(c))
        return QStringLiteral("zīme %1").arg(sign);
    return c == 0xFEFF ? QStringLiteral("neredzama zīme %1 (baitu secības zīme)").arg(sign)
                       : QStringLiteral("neredzama zīme %1").arg(sign);
}

// The character at `k` of `text` that code page 1257 lacks, as a refusal
// names it; empty when the code page has it.
QString outsideCodePageAt(const QString& text, qsizetype k)
{
    const QChar c = text[k];
    if (kv::cp1257::canEncode(QString(c)))
        return {};
    // a character beyond the first 65536 is named whole, not by its first half
    const bool pair = c.isHighSurrogate() && k + 1 < text.size() && text[k + 1].isLowSurrogate();
    const char32_t code = pair ? QChar::surrogateToUcs4(c, text[k + 1]) : c.unicode();
    return QStringLiteral("%1, ko datu bāzē nevar saglabāt (tās nav kodu tabulā 1257)").arg(characterText(code));
}

} // namespace

QString UnstorableField(const QStringList& fields)
{
    for (int i = 0; i < fields.size(); ++i) {
        const QString& f = fields[i];
        for (qsizetype k = 0; k < f.size(); ++k) {
            const QChar c = f[k];
            if (c.unicode() >= 0x20 && c.unicode() < 0x7F)
                continue; // plain ASCII text is stored as it is (most of every file)
            if (c.category() == QChar::Other_Control && c != u'\t')
                return QStringLiteral("%1. laukā ir vadības zīme (kods %2); rinda nav nolasāma")
                    .arg(i + 1)
                    .arg(c.unicode());
            const QString outside = outsideCodePageAt(f, k);
            if (!outside.isEmpty())
                return QStringLiteral("%1. laukā ir %2").arg(i + 1).arg(outside);
        }
    }
    return {};
}

QString CharacterOutsideCodePage(const QString& text)
{
    for (qsizetype k = 0; k < text.size(); ++k) {
        const QString outside = outsideCodePageAt(text, k);
        if (!outside.isEmpty())
            return outside;
    }
    return {};
}

std::optional<QDate> ReadImportDate(const QString& text)
{
    const QDate d = kv::core::ReadDate(text);
    if (!d.isValid())
        return std::nullopt;
    return d;
}

ImportBatch::ImportBatch(kv::db::Connection& connection, ImportReport& report, int batchLines)
    : m_report(report)
    , m_batchLines(batchLines > 0 ? batchLines : 1)
    , m_tr(std::make_unique<kv::db::Transaction>(connection))
{
}

// the kept statements end first (declared after the transaction), then the
// transaction rolls back what was not committed
ImportBatch::~ImportBatch() = default;

kv::db::Transaction& ImportBatch::transaction()
{
    // every line runs the same look-ups and writes the same rows
    if (!m_kept)
        m_kept = std::make_unique<kv::db::KeptStatements>(*m_tr);
    return *m_tr;
}

bool ImportBatch::accepted(int lineNo, const QString& line, std::function<void()> taken)
{
    m_pending.append({lineNo, line, std::move(taken)});
    if (m_pending.size() >= m_batchLines)
        return finish();
    return true;
}

bool ImportBatch::acceptedRow(int lineNo, const QString& line, int key)
{
    return accepted(lineNo, line, [report = &m_report, key] {
        ++report->imported;
        report->keys << key;
    });
}

bool ImportBatch::finish()
{
    m_kept.reset();
    try {
        m_tr->commit();
    } catch (const kv::db::DbError& e) {
        try {
            m_tr->rollback();
        } catch (const kv::db::DbError&) {
            // the transaction is let go with the batch
        }
        for (const Pending& p : m_pending)
            m_report.refuse(p.lineNo, p.line, ImportWriteRefusal(e));
        m_pending.clear();
        m_report.stopped = true;
        return false;
    }
    const QList<Pending> done = std::exchange(m_pending, {});
    for (const Pending& p : done)
        if (p.taken)
            p.taken();
    return true;
}

bool ImportBatch::ask(const std::function<void()>& question)
{
    if (!finish())
        return false;
    if (question)
        question();
    return true;
}

int ImportStudentKey(ImportBatch& batch, const QString& personalCode)
{
    const QList<int> keys = kv::core::StudentsWithCode(batch.transaction(), personalCode);
    if (keys.size() < 2)
        return keys.value(0);
    int chosen = 0;
    if (!batch.ask([&] { chosen = kv::core::ChooseStudentWithCode(personalCode, keys); }))
        return -1;
    return chosen;
}

void StudentChoices::askAbout(const QStringList& codes)
{
    // the codes several students share, read at once: a file names hundreds
    // of students, a college has a handful of shared codes
    kv::db::Transaction& tr = kv::core::sessionTransaction();
    const QSet<QString> shared = kv::core::SharedPersonalCodes(tr);
    for (const QString& code : codes) {
        if (code.isEmpty() || m_chosen.contains(code) || !shared.contains(code))
            continue;
        const QList<int> keys = kv::core::StudentsWithCode(tr, code);
        if (keys.size() >= 2)
            m_chosen.insert(code, kv::core::ChooseStudentWithCode(code, keys));
    }
}

int StudentChoices::key(kv::db::Transaction& tr, const QString& personalCode) const
{
    const QList<int> keys = kv::core::StudentsWithCode(tr, personalCode);
    const int chosen = m_chosen.value(personalCode);
    return keys.contains(chosen) ? chosen : keys.value(0);
}

QString ImportWriteRefusal(const std::exception& error)
{
    if (const auto* db = dynamic_cast<const kv::db::DbError*>(&error)) {
        // the person at the other workstation is not at fault, nor is the file
        if (db->isLockConflict())
            return QStringLiteral("Šos datus tieši tagad saglabā cits lietotājs; rinda nav saglabāta, "
                                  "pēc brīža importējiet to vēlreiz.");
        // a rule of the database says in its own words what is wrong with the line
        if (const QString sentence = DatabaseRuleSentence(*db); !sentence.isEmpty())
            return sentence;
        return QStringLiteral("Kaut kas nav kārtībā !!! ") + db->serverText();
    }
    return QStringLiteral("Kaut kas nav kārtībā !!! ") + QString::fromUtf8(error.what());
}

} // namespace kv::ui
