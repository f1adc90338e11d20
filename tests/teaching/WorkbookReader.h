#pragma once

// Reads a workbook back with openpyxl (an independent reader, not ours):
// every sheet as rows of cells keyed by the heading of the first row.

#include "support/ProgramWait.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QStringList>
#include <QVariant>

namespace kv::test {

struct ReadSheet {
    QStringList heading;
    QList<QVariantList> rows;
    QVariant value(int row, const QString& column) const
    {
        const int c = int(heading.indexOf(column));
        return c < 0 || row >= rows.size() || c >= rows[row].size() ? QVariant() : rows[row][c];
    }
};

// Sheets by name in workbook order (names()); empty when the file cannot be read.
struct ReadBook {
    QStringList names;
    QMap<QString, ReadSheet> sheets;
    QString error;
};

inline ReadBook ReadWithOpenpyxl(const QString& path)
{
    static const char* script = R"(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1], data_only=True)
out = []
for ws in wb.worksheets:
    out.append({"name": ws.title, "rows": [[c for c in r] for r in ws.iter_rows(values_only=True)]})
print(json.dumps(out, default=str))
)";
    ReadBook book;
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script), path});
    if (!WaitFinished(p) || p.exitCode() != 0) {
        book.error = QString::fromUtf8(p.readAllStandardError());
        return book;
    }
    const QJsonArray sheets = QJsonDocument::fromJson(p.readAllStandardOutput()).array();
    for (const auto& s : sheets) {
        const QJsonObject o = s.toObject();
        ReadSheet sheet;
        const QJsonArray rows = o.value(QStringLiteral("rows")).toArray();
        for (int r = 0; r < rows.size(); ++r) {
            QVariantList cells;
            for (const auto& cell : rows[r].toArray())
                cells << (cell.isNull() ? QVariant() : cell.toVariant());
            if (r == 0)
                for (const QVariant& c : cells)
                    sheet.heading << c.toString();
            else
                sheet.rows << cells;
        }
        book.names << o.value(QStringLiteral("name")).toString();
        book.sheets.insert(book.names.last(), sheet);
    }
    return book;
}

} // namespace kv::test
