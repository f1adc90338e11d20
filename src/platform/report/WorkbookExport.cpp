#include "platform/report/WorkbookExport.h"

#include "platform/report/TextGrid.h"

#include <algorithm>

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

QList<QVariantList> documentToGrid(const Document& document)
{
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
