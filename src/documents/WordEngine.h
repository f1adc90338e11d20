#pragma once

#include "platform/db/Query.h"
#include "platform/settings/Settings.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace kv::documents {

// Filling Word templates (.docx) from query results.
//
//   QString file = MakeDOC(TemplateFolder() + "/StudijuLigums.docx", "Ligums_123.docx",
//                          "select * from N_STUDENTS where ISN = :ISN", {{"ISN", isn}});
//
// The template is never changed: the filled document is written as a new
// file (a bare output name lands in the report output folder; an empty one
// gets the template's name and the time) and opened with the desktop's
// handler for .docx files. The user is told where the file is, whether or
// not the desktop opens it (a desktop without a program for .docx may take
// the request and fail later, unseen). Each entry point returns the written
// file, or an empty text when nothing was written; messages go through the
// prompts.
//
// A value is one line: every control character in it (a tab or a line feed
// pasted into a name) shows as a blank. Only the fields the caller names in
// `multiLine` (an order's wording) keep their line breaks, their tabs still
// blanks. The template's own tabs and line breaks stay as they are.

// One statement with its parameters.
struct DocumentQuery {
    QString sql;
    QVariantMap params;
};

QString MakeDOC(const QString& templateFile, const QString& outputFile, const QString& sql,
                const QVariantMap& params = {}, const QStringList& multiLine = {});
// The caller's prepared query (statement and parameters set); it is run here
// and closed afterwards.
QString IBMakeDOC(const QString& templateFile, const QString& outputFile, kv::db::Query& query);
// Template i is filled with query i as its main data set and query i + 1,
// when there is one, as its second; the filled parts follow one another in
// one document.
QString MakeDOC_List(const QStringList& templates, const QList<DocumentQuery>& queries,
                     const QString& outputFile = {});
// Who tells the user where a filled document was written: the entry point,
// or the caller, which lists the files of a run over several documents
// together at its end. A document not written, the fill's warnings and a
// document the desktop cannot open are told at once either way, unless the
// caller holds them to tell them once for its whole run
// (kv::core::HeldRunMessages).
enum class WhereTold { ByEntryPoint, ByCaller };
// Fills from rows the caller has read and completed (calculated columns):
// as MakeDOC, without a query of its own.
QString MakeDOCFromRows(const QString& templateFile, const QString& outputFile, const kv::db::RowSet& main,
                        const std::optional<kv::db::RowSet>& second = std::nullopt,
                        WhereTold told = WhereTold::ByEntryPoint, const QStringList& multiLine = {});
// Template i filled from rows i, with rows i + 1 as its second set.
QString MakeDOCFromRowsList(const QStringList& templates, const QList<kv::db::RowSet>& rows,
                            const QString& outputFile = {}, WhereTold told = WhereTold::ByEntryPoint,
                            const QStringList& multiLine = {});
// Prints a document through the desktop's office suite (LibreOffice, found
// on the PATH). Where there is none, says that printing is not available
// and leaves the file for the user; returns whether printing was started.
bool PrintDOC(const QString& file);

// The core of the entry points, without database or dialogs: fills from
// fetched results and writes the file.
struct FillPass {
    QString templateFile;
    kv::db::RowSet main;
    std::optional<kv::db::RowSet> second;
    QStringList multiLine = {}; // the fields whose values keep their line breaks
};
struct FillResult {
    QString file;          // written file; empty when nothing was written
    QString error;         // why nothing was written
    QString detail;        // the library's own words on it, for the details only
    QStringList messages;  // what the fill had to say about markers
    // every other document would fail alike: a template that cannot be
    // opened (no document, or a damaged one), or the file's folder or disk
    // takes none (full, over its quota or size limit, read-only)
    bool everyFails = false;
};
FillResult FillTemplates(const QList<FillPass>& passes, const QString& outputFile);

// Where a filled document of `templateFile` is written (never the template).
// The refusal of the report output folder when the document would go there.
kv::settings::Checked<QString> FilledDocumentPath(const QString& templateFile, const QString& outputFile);
// The folder the document templates are kept in: the setting
// TemplateFolderKey when it names one, else the folder the program started
// in (never whatever the working folder is later).
QString TemplateFolder();
// The decimal separator filled numbers are written with (the workstation's).
QChar DocumentDecimalPoint();
inline constexpr char TemplateFolderKey[] = "Sabloni/Katalogs";

// The office suite's program on the PATH; empty when none is installed.
QString OfficeProgram();

} // namespace kv::documents
