/*
 * Renders pages on a character grid: texts are split into lines, gathered into rows, and each row
 * is written with its items at columns worked out from millimetres. One left edge is taken for the
 * whole document, so equal positions give equal columns on every page.
 */
#include "platform/report/TextExport.h"

#include "platform/codepage/Cp1257.h"
#include "platform/report/Export.h"
#include "platform/report/TextGrid.h"

#include <cmath>

namespace kv::report {

namespace {

constexpr double kColumnWidth = 2.0; // mm per character
constexpr double kLineStep = 4.233;  // mm per line (six lines to the inch)

QString pageText(const Page& page, double left)
{
    QStringList out;
    double lastTop = -1;
    for (const TextRow& row : clusterRows(splitLines(page))) {
        if (lastTop >= 0) {
            // Rows 12.7 mm apart are three line steps, so two blank lines go between them. Space
            // above the first row is dropped.
            const int blanks = static_cast<int>(std::lround((row.top - lastTop) / kLineStep)) - 1;
            for (int i = 0; i < blanks; ++i)
                out << QString();
        }
        lastTop = row.top;
        QString line;
        for (const TextItem& item : row.items) {
            const QString text = item.text;
            int column = static_cast<int>(std::lround((item.rect.left() - left) / kColumnWidth));
            // Right-aligned text is placed by its end: an edge 60 mm from the left is column 30,
            // so six characters start at 24.
            if (item.alignment & Qt::AlignRight)
                column = static_cast<int>(std::lround((item.rect.right() - left) / kColumnWidth)) - text.size();
            else if (item.alignment & Qt::AlignHCenter)
                column = static_cast<int>(std::lround((item.rect.center().x() - left) / kColumnWidth)) - text.size() / 2;
            // Keeps at least one blank between neighbours that would touch or overlap.
            if (!line.isEmpty() && column <= line.size())
                column = line.size() + 1;
            line = line.leftJustified(std::max(column, 0)) + text;
        }
        out << line;
    }
    return out.join(QStringLiteral("\r\n"));
}

} // namespace

QString documentToText(const Document& document)
{
    // A document without texts keeps this start value, but then there are no rows to use it.
    double left = 1e9;
    for (const Page& page : document.pages)
        for (const TextItem& t : page.texts)
            left = std::min(left, t.rect.left());
    QStringList pages;
    for (const Page& page : document.pages)
        pages << pageText(page, left);
    return pages.join(QStringLiteral("\r\n\f")) + QStringLiteral("\r\n");
}

bool writeTextFile(const Document& document, const QString& path, TextEncoding encoding, QString* error)
{
    const QString text = documentToText(document);
    return writeExportFile(path, encoding == TextEncoding::Cp1257 ? kv::cp1257::encode(text) : text.toUtf8(), error);
}

} // namespace kv::report
