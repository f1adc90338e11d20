/*
 * Fills templates from rows, writes the document, and shows or prints it. The MakeDOC family
 * gathers rows, packs them with their templates into passes, gives these to FillTemplates and
 * hands the result to finish, which tells the user and opens the file. A failed query is shown at
 * once and ends the call before a template is opened. FillTemplates fills the parts one after
 * another in memory and saves once after the last, so a failure in a later template leaves no half
 * document. It shows no dialogs itself: errors and warnings travel in FillResult.
 */
#include "documents/WordEngine.h"

#include "core/Amounts.h"
#include "core/FileViewing.h"
#include "core/Session.h"
#include "documents/Fword.h"
#include "documents/ReportOutput.h"
#include "platform/clock/Clock.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"
#include "platform/word/Document.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace kv::documents {

namespace {

// The folder the program was started in, taken before anything can change
// the working folder.
const QString g_startFolder = QDir::currentPath();

// Only the last suffix counts: "Ligums.doc" becomes "Ligums.docx", while "Ligums_1.5" becomes
// "Ligums_1.5.docx" because "5" is no known suffix.
QString withDocxSuffix(const QString& name)
{
    const QFileInfo info(name);
    if (info.suffix().compare(QLatin1String("docx"), Qt::CaseInsensitive) == 0)
        return name;
    if (info.suffix().compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0)
        return name + QLatin1Char('x');
    return name + QStringLiteral(".docx");
}

QString uniquePath(const QString& path)
{
    if (!QFileInfo::exists(path))
        return path;
    const QFileInfo info(path);
    // Counting starts at 2, the plain name being the first. With a.docx and a_2.docx present the
    // result is a_3.docx.
    for (int n = 2;; ++n) {
        const QString candidate = info.dir().filePath(QStringLiteral("%1_%2.%3").arg(info.completeBaseName()).arg(n).arg(info.suffix()));
        if (!QFileInfo::exists(candidate))
            return candidate;
    }
}

// Whether the folder of `path` takes new files at all: when not, no
// document of a run can be written there.
bool takesFiles(const QString& path)
{
    if (path.isEmpty())
        return false;
    // The parent folder is examined, so the file itself need not exist yet.
    const QFileInfo folder(QFileInfo(path).absolutePath());
    return folder.isDir() && folder.isWritable();
}

void showMessages(const QStringList& messages)
{
    if (!messages.isEmpty())
        kv::prompts().message(messages.join(QStringLiteral("\n\n")), kv::Prompts::Icon::Warning);
}

// Shows what the fill said, opens the document and says where it is; the
// entry points' result.
// A run over many documents holds what would be told of each, to tell it
// once at its end.
QString finish(const FillResult& result, WhereTold told = WhereTold::ByEntryPoint)
{
    // Must come before any prompt: when the run takes the texts over, showing them here as well
    // would tell the user twice. The returned path does not depend on it.
    const bool held = kv::core::HoldFileMessages(result.error, result.everyFails, result.messages, result.detail);
    if (!held)
        showMessages(result.messages);
    if (!result.error.isEmpty()) {
        if (!held)
            kv::prompts().message(result.error, kv::Prompts::Icon::Error, {}, nullptr, result.detail);
        return {};
    }
    const QString saved = kv::core::FileMadeText(QStringLiteral("Dokuments saglabāts failā :"), result.file);
    // ViewFile stands first in the condition on purpose. With the operands swapped, a caller that
    // tells the place itself would get no document opened, since && would stop before the call.
    if (kv::core::ViewFile(result.file, nullptr, QStringLiteral("Dokumentu neizdevās atvērt !!!\n") + saved)
        && told == WhereTold::ByEntryPoint)
        kv::prompts().message(saved, kv::Prompts::Icon::Information);
    return result.file;
}

std::optional<kv::db::RowSet> runQuery(const DocumentQuery& query)
{
    // An empty result is still a row set. nullopt means that the statement failed and the user has
    // been told, so callers just return without a second message.
    try {
        return kv::db::Query::select(kv::core::sessionTransaction(), query.sql, query.params);
    } catch (const kv::db::DbError& e) {
        kv::prompts().message(QStringLiteral("Nevar izpildīt vaicājumu!!! ") + e.serverText(), kv::Prompts::Icon::Error);
        return std::nullopt;
    }
}

} // namespace

QChar DocumentDecimalPoint()
{
    return kv::core::WorkstationDecimalPoint();
}

QString TemplateFolder()
{
    const auto s = kv::settings::kolvara();
    // No settings and a blank entry lead to the same fallback, the start folder.
    const QString configured = s ? s->value(QLatin1String(TemplateFolderKey)).toString().trimmed() : QString();
    return configured.isEmpty() ? g_startFolder : configured;
}

kv::settings::Checked<QString> FilledDocumentPath(const QString& templateFile, const QString& outputFile)
{
    const QFileInfo templ(templateFile);
    // Ligums.docx gives a name made of "Ligums_", the time to the second and ".docx". Two fills
    // within one second would get the same name, so uniquePath gives the later one "_2" when the
    // first file already exists.
    const auto derived = [&templ]() -> kv::settings::Checked<QString> {
        const kv::settings::Checked<QString> path = ReportOutputPath(
            templ.completeBaseName() + QLatin1Char('_') + kv::clock::now().toString(QStringLiteral("yyyyMMdd_HHmmss"))
            + QStringLiteral(".docx"));
        if (!path)
            return path;
        return uniquePath(*path);
    };
    if (outputFile.trimmed().isEmpty())
        return derived();
    const kv::settings::Checked<QString> path = ReportOutputPath(withDocxSuffix(outputFile.trimmed()));
    // Compared after the suffix is added and the folder resolved, because only then is it known
    // whether the wanted name is the template itself. In that case the derived name keeps the
    // template from being overwritten. A refused folder skips this test and is returned as it is.
    if (path && QFileInfo(*path).absoluteFilePath() == templ.absoluteFilePath())
        return derived();
    return path;
}

FillResult FillTemplates(const QList<FillPass>& passes, const QString& outputFile)
{
    FillResult result;
    // Also protects passes[0] below, whose template names the document when the caller gives no
    // output name.
    if (passes.isEmpty()) {
        result.error = QStringLiteral("Nav norādīta neviena dokumenta veidne !!!");
        return result;
    }
    const kv::settings::Checked<QString> target = FilledDocumentPath(passes[0].templateFile, outputFile);
    if (!target) {
        result.error = OutputRefusedText(QStringLiteral("Dokumentu neizdevās izveidot !!!"), target.refusal());
        result.everyFails = true; // the folder of every other document as well
        return result;
    }
    QString current;
    // One catch block serves opening, filling, joining and saving; these two flags tell it which
    // step threw.
    bool opening = false;
    bool saving = false;
    try {
        std::optional<kv::word::Document> document;
        for (const FillPass& pass : passes) {
            current = pass.templateFile;
            opening = true;
            kv::word::Document part = kv::word::Document::open(pass.templateFile);
            opening = false;
            // The sets live for one turn of the loop and the context points at them. Each template
            // therefore starts at the first record with no detail tables counted, whatever the
            // part before it did.
            DataSet main{pass.main};
            DataSet second{pass.second.value_or(kv::db::RowSet{})};
            FillContext context;
            context.main = &main;
            // Null rather than a pointer to an empty set, because FillContext tests the pointer.
            // After two detail tables recordNumberSource would otherwise choose the empty set and
            // not fall back to the main one.
            context.second = pass.second ? &second : nullptr;
            context.decimalPoint = DocumentDecimalPoint();
            context.multiLine = pass.multiLine;
            // Each template is filled by itself before it joins the document,
            // so what earlier parts received is never read as markers again.
            FillDocument(part, context);
            // Reached only when the part was filled: if a later template aborts, warnings of the
            // finished parts remain in the result. FillContext drops repeats within one part, but
            // the same text from two parts appears twice.
            result.messages += context.messages;
            if (document)
                document->append(part);
            else
                document.emplace(std::move(part));
        }
        // From here on no template is to blame. If the last name stayed, a failed save after a
        // ".doc" template would add the advice about old formats below.
        current.clear();
        saving = true;
        document->save(*target);
        // Set only after save has returned, so a file name in the result means the save went
        // through.
        result.file = *target;
    } catch (const kv::word::WordError& e) {
        // a template that is no document (or a damaged one) fails every
        // student's alike, and so does a folder or a disk that takes no file
        result.error = opening ? QStringLiteral("Veidni nevar atvērt. ") + e.text() : e.text();
        result.detail = e.detail();
        // A failure while filling or joining sets neither flag and concerns this document alone. A
        // failed save counts for all only when the folder or the disk refuses; then a run can stop
        // trying.
        result.everyFails =
            opening || (saving && (!takesFiles(*target) || kv::settings::diskRefusesWrites(e.systemError())));
        if (current.endsWith(QLatin1String(".doc"), Qt::CaseInsensitive))
            result.error += QStringLiteral("\nVeidnes tagad glabā .docx formātā: atveriet \"%1\" biroja programmā un "
                                           "saglabājiet kā Word dokumentu (.docx).")
                                .arg(QFileInfo(current).fileName());
    } catch (const FillAborted& e) {
        // Here `current` still names the template being filled, since this error comes from inside
        // the loop. everyFails stays false because other rows may well fill the same template.
        result.error = QStringLiteral("Dokumentu nevarēja aizpildīt no veidnes \"%1\": %2 !!!")
                           .arg(QFileInfo(current).fileName(), e.text());
    }
    return result;
}

QString MakeDOC(const QString& templateFile, const QString& outputFile, const QString& sql, const QVariantMap& params,
                const QStringList& multiLine)
{
    const std::optional<kv::db::RowSet> rows = runQuery({sql, params});
    if (!rows)
        return {};
    return finish(FillTemplates({FillPass{templateFile, *rows, std::nullopt, multiLine}}, outputFile));
}

QString IBMakeDOC(const QString& templateFile, const QString& outputFile, kv::db::Query& query)
{
    kv::db::RowSet rows;
    try {
        // Closed first so that a query the caller has already opened runs anew with its present
        // parameters.
        query.close();
        query.exec();
        rows = query.fetchAll();
        query.close();
    } catch (const kv::db::DbError& e) {
        kv::prompts().message(QStringLiteral("Nevar izpildīt vaicājumu!!! ") + e.serverText(), kv::Prompts::Icon::Error);
        return {};
    }
    return finish(FillTemplates({FillPass{templateFile, rows, std::nullopt}}, outputFile));
}

QString MakeDOC_List(const QStringList& templates, const QList<DocumentQuery>& queries, const QString& outputFile)
{
    // Fewer queries would make results[i] below run past its end. One more than the templates is
    // useful: with two templates and three queries, the first reads results 0 and 1, the second 1
    // and 2.
    if (queries.size() < templates.size()) {
        kv::prompts().message(QStringLiteral("Katrai dokumenta veidnei vajag savu vaicājumu !!!"), kv::Prompts::Icon::Error);
        return {};
    }
    QList<kv::db::RowSet> results;
    // All statements run before any template is opened, and the first failure ends the call with
    // nothing written.
    for (const DocumentQuery& query : queries) {
        const std::optional<kv::db::RowSet> rows = runQuery(query);
        if (!rows)
            return {};
        results << *rows;
    }
    QList<FillPass> passes;
    for (int i = 0; i < templates.size(); ++i)
        passes << FillPass{templates[i], results[i],
                           i + 1 < results.size() ? std::optional<kv::db::RowSet>(results[i + 1]) : std::nullopt};
    return finish(FillTemplates(passes, outputFile));
}

QString MakeDOCFromRows(const QString& templateFile, const QString& outputFile, const kv::db::RowSet& main,
                        const std::optional<kv::db::RowSet>& second, WhereTold told, const QStringList& multiLine)
{
    return finish(FillTemplates({FillPass{templateFile, main, second, multiLine}}, outputFile), told);
}

QString MakeDOCFromRowsList(const QStringList& templates, const QList<kv::db::RowSet>& rows, const QString& outputFile,
                            WhereTold told, const QStringList& multiLine)
{
    QList<FillPass> passes;
    // Stops at the shorter list, without a message: three templates with two row sets make two
    // passes. No pass at all is reported by FillTemplates.
    for (int i = 0; i < templates.size() && i < rows.size(); ++i)
        passes << FillPass{templates[i], rows[i],
                           i + 1 < rows.size() ? std::optional<kv::db::RowSet>(rows[i + 1]) : std::nullopt,
                           multiLine};
    return finish(FillTemplates(passes, outputFile), told);
}

QString OfficeProgram()
{
    // The order is the preference: the second name is looked up only when the first is not found.
    for (const char* name : {"libreoffice", "soffice"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!program.isEmpty())
            return program;
    }
    return {};
}

bool PrintDOC(const QString& file)
{
    // Also catches a folder and the empty text a failed fill returns.
    if (!QFileInfo(file).isFile()) {
        kv::prompts().message(QStringLiteral("Fails \"%1\" nav atrasts !!!").arg(file), kv::Prompts::Icon::Error);
        return false;
    }
    const QString office = OfficeProgram();
    if (office.isEmpty()) {
        kv::prompts().message(QStringLiteral("Drukāšana nav pieejama: šajā datorā nav atrasts biroja komplekts "
                                             "(LibreOffice). Dokuments ir saglabāts failā \"%1\"; to var atvērt un "
                                             "izdrukāt pats.")
                                  .arg(file),
                              kv::Prompts::Icon::Warning);
        return false;
    }
    // An argument list, never a command line: the file name is passed as it is.
    if (!QProcess::startDetached(office, {QStringLiteral("--headless"), QStringLiteral("-p"),
                                          QFileInfo(file).absoluteFilePath()})) {
        kv::prompts().message(QStringLiteral("Neizdevās palaist biroja komplektu (%1) drukāšanai. Dokuments ir "
                                             "saglabāts failā \"%2\".")
                                  .arg(office, file),
                              kv::Prompts::Icon::Error);
        return false;
    }
    // The suite runs detached and nobody waits for it, so true means that it was started, not that
    // a page came out.
    return true;
}

} // namespace kv::documents
