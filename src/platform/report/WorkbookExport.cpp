#include "platform/report/WorkbookExport.h"

#include "platform/report/TextGrid.h"

#include <algorithm>
#include <cmath>

namespace kv::report {

namespace {

constexpr double kSameColumn = 2.0; // mm

WorkbookWriterFactory& factorySlot()
{
    static WorkbookWriterFactory factory;
    return factory;
}

QVariant cellValue(const TextItem& item)
{
    switch (item.value.typeId()) {
    case QMetaType::Double: case QMetaType::Float: case QMetaType::Int: case QMetaType::LongLong:
    case QMetaType::UInt: case QMetaType::ULongLong:
        return item.value.toDouble();
    default:
        return item.text;
    }
}

} // namespace

void setWorkbookWriterFactory(WorkbookWriterFactory factory)
{
    factorySlot() = std::move(factory);
}

std::unique_ptr<WorkbookWriter> makeWorkbookWriter()
{
    return factorySlot() ? factorySlot()() : makeXlsxWriter();
}

namespace {

// A report with detail rows becomes a table: the column captions once, then
// the detail rows, in the detail band's columns; page headers, titles, sums
// and columns that stay empty are left out.
QList<QVariantList> detailTable(const Document& document)
{
    QList<double> lefts;
    for (const Page& page : document.pages)
        for (const TextItem& t : page.texts)
            if (t.part == TextItem::Part::Detail)
                lefts << t.rect.left();
    std::sort(lefts.begin(), lefts.end());
    QList<double> columns;
    for (double x : lefts)
        if (columns.isEmpty() || x - columns.last() > kSameColumn)
            columns << x;
    const auto columnOf = [&columns](double x) {
        int c = 0;
        while (c + 1 < columns.size() && columns[c + 1] <= x + kSameColumn)
            ++c;
        return c;
    };
    const auto rowOf = [&](const TextRow& row) {
        QVariantList cells(columns.size());
        for (const TextItem& item : row.items) {
            QVariant& cell = cells[columnOf(item.rect.left())];
            cell = cell.isValid() ? QVariant(cell.toString() + u' ' + item.text) : cellValue(item);
        }
        return cells;
    };

    QList<QVariantList> grid;
    bool haveHeader = false;
    for (const Page& page : document.pages) {
        QList<TextItem> header, detail;
        for (const TextItem& t : page.texts) {
            if (t.text.trimmed().isEmpty())
                continue;
            if (t.part == TextItem::Part::Detail)
                detail << t;
            else if (t.part == TextItem::Part::ColumnHeader && !haveHeader)
                header << t;
        }
        if (!header.isEmpty()) {
            // a caption heads the detail column that starts where it starts;
            // captions of two lines make one heading; others head nothing
            QVariantList cells(columns.size());
            for (const TextRow& row : clusterRows(header))
                for (const TextItem& item : row.items) {
                    const int c = columnOf(item.rect.left());
                    if (std::abs(columns[c] - item.rect.left()) > kSameColumn)
                        continue;
                    cells[c] = cells[c].isValid() ? QVariant(cells[c].toString() + u' ' + item.text) : QVariant(item.text);
                }
            grid.prepend(cells);
            haveHeader = true;
        }
        for (const TextRow& row : clusterRows(detail))
            grid << rowOf(row);
    }
    // drop columns nothing was written in
    QList<int> used;
    for (int c = 0; c < columns.size(); ++c)
        for (const QVariantList& row : grid)
            if (row[c].isValid() && !row[c].toString().isEmpty()) {
                used << c;
                break;
            }
    if (used.size() < columns.size()) {
        for (QVariantList& row : grid) {
            QVariantList kept;
            for (int c : used)
                kept << row[c];
            row = kept;
        }
    }
    return grid;
}

} // namespace

QList<QVariantList> documentToGrid(const Document& document)
{
    for (const Page& page : document.pages)
        for (const TextItem& t : page.texts)
            if (t.part == TextItem::Part::Detail)
                return detailTable(document);

    QList<double> lefts;
    for (const Page& page : document.pages)
        for (const TextItem& t : page.texts)
            lefts << t.rect.left();
    std::sort(lefts.begin(), lefts.end());
    QList<double> columns;
    for (double x : lefts)
        if (columns.isEmpty() || x - columns.last() > kSameColumn)
            columns << x;
    const auto columnOf = [&columns](double x) {
        int c = 0;
        while (c + 1 < columns.size() && columns[c + 1] <= x + kSameColumn)
            ++c;
        return c;
    };

    QList<QVariantList> grid;
    for (const Page& page : document.pages) {
        QList<TextItem> texts;
        for (const TextItem& t : page.texts)
            if (!t.text.trimmed().isEmpty())
                texts << t;
        for (const TextRow& row : clusterRows(texts)) {
            QVariantList cells(columns.size());
            for (const TextItem& item : row.items) {
                QVariant& cell = cells[columnOf(item.rect.left())];
                cell = cell.isValid() ? QVariant(cell.toString() + u' ' + item.text) : cellValue(item);
            }
            grid << cells;
        }
    }
    return grid;
}

bool exportWorkbook(const Document& document, WorkbookWriter& writer, const QString& path, QString* error)
{
    bool ok = writer.open(path);
    if (ok)
        for (const QVariantList& row : documentToGrid(document))
            if (!(ok = writer.writeRow(row)))
                break;
    ok = writer.close() && ok;
    if (!ok && error)
        *error = writer.errorText();
    return ok;
}

bool exportWorkbook(const Document& document, const QString& path, QString* error)
{
    const auto writer = makeWorkbookWriter();
    return exportWorkbook(document, *writer, path, error);
}

} // namespace kv::report
