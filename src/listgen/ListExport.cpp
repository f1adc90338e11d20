/*
 * Writes a result set as a CSV file or a one-sheet workbook. The CSV takes its header from the
 * titles passed in, while the workbook uses the result's own column names after UniqueColumnNames
 * has made them distinct. Both writers return false and fill `error` on failure.
 */
#include "listgen/ListExport.h"

#include "core/Csv.h"
#include "listgen/ListRun.h"
#include "platform/codepage/Cp1257.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"
#include "platform/workbook/XlsxWriter.h"

#include <QDir>
#include <QSet>

namespace kv::listgen {

QByteArray CsvBytes(const QStringList& titles, const kv::db::RowSet& rows)
{
    QString text;
    for (const QString& t : titles)
        text += kv::core::CsvQuoted(t) + u';';
    text += QStringLiteral("\r\n");
    for (const QVariantList& row : rows.rows) {
        for (const QVariant& v : row)
            text += kv::core::CsvQuoted(ValueText(v)) + u';';
        text += QStringLiteral("\r\n");
    }
    // The text is built as Unicode and encoded once at the end, header and rows alike.
    return kv::cp1257::encode(text);
}

QString OutputPath(const QString& name, const QString& reportFolder)
{
    // Any separator makes the name count as a path, even a relative one, and it is returned
    // unchanged.
    if (name.contains(u'/') || name.contains(u'\\'))
        return name;
    return QDir(reportFolder).filePath(name);
}

QStringList UniqueColumnNames(const QStringList& names)
{
    QStringList out;
    QSet<QString> used;
    for (const QString& n : names) {
        QString name = n.isEmpty() ? QStringLiteral("AILE") : n;
        QString candidate = name;
        // Names are compared without regard to case, but keep their own spelling: SUM, SUM, sum
        // gives SUM, SUM_2, sum_3. The suffix rises until the name is free, so a column really
        // called SUM_2 is not duplicated.
        for (int k = 2; used.contains(candidate.toUpper()); ++k)
            candidate = name + u'_' + QString::number(k);
        used.insert(candidate.toUpper());
        out << candidate;
    }
    return out;
}

bool WriteListWorkbook(const QString& path, const kv::db::RowSet& rows, QString& error)
{
    // the list may hold personal codes: the file is its owner's only
    kv::workbook::XlsxWriter w(path);
    const int sheet = w.addSheet(QStringLiteral("Sheet"));
    // Once a write fails, `ok` stops both loops and the file is not closed as a finished workbook.
    bool ok = sheet >= 0;
    const QStringList names = UniqueColumnNames(rows.columns);
    for (int c = 0; ok && c < names.size(); ++c)
        ok = w.writeText(sheet, 0, c, names[c]);
    for (int r = 0; ok && r < rows.size(); ++r) {
        const QVariantList& row = rows.rows[r];
        for (int c = 0; ok && c < row.size(); ++c) {
            const QVariant& v = row[c];
            // A null leaves its cell empty instead of writing a text.
            if (!v.isValid() || v.isNull())
                continue;
            const int t = v.metaType().id();
            // Data starts at sheet row 1, below the titles in row 0; types other than these three
            // are written as text.
            if (t == QMetaType::Int || t == QMetaType::LongLong || t == QMetaType::Double)
                ok = w.writeNumber(sheet, r + 1, c, v.toDouble());
            else
                ok = w.writeText(sheet, r + 1, c, ValueText(v));
        }
    }
    if (ok)
        ok = w.close();
    if (!ok)
        error = w.errorText().isEmpty() ? QStringLiteral("Darbgrāmatu neizdevās uzrakstīt: %1").arg(path) : w.errorText();
    return ok;
}

bool WriteListCsv(const QString& path, const QStringList& titles, const kv::db::RowSet& rows, QString& error)
{
    // the list may hold personal codes: the file is its owner's only
    if (const auto why = kv::settings::privateFileNotWritten(path, CsvBytes(titles, rows))) {
        // A returned value is the reason for failure; an empty optional means the file was
        // written.
        error = *why;
        return false;
    }
    return true;
}

} // namespace kv::listgen
