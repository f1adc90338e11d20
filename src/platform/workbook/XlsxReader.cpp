/*
 * Turns the parts of an .xlsx package into sheets of cells held in memory. readXlsx loads the
 * shared strings first, then the relationships, and only then walks the workbook's sheet list,
 * because cells name their strings by index and sheets name their parts by relationship id. Each
 * part goes through parse, so an empty or malformed one ends the whole read with a WordError and
 * no partial list is returned. The sheet sizes are worked out from the cell keys at each call.
 */
#include "platform/workbook/XlsxReader.h"

#include "platform/word/Package.h"

#include <QDir>
#include <pugixml.hpp>

namespace kv::workbook {

// Keys are 0-based, so cells in rows 0 and 4 alone give 5, gaps included; a sheet without cells
// gives 0.
int XlsxSheet::rowCount() const
{
    int rows = 0;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        rows = qMax(rows, it.key().first + 1);
    return rows;
}

// The map is ordered by row before column, so its last key need not hold the greatest column and
// every key is looked at: (0, 7) and (3, 1) give 8.
int XlsxSheet::columnCount() const
{
    int columns = 0;
    for (auto it = cells.cbegin(); it != cells.cend(); ++it)
        columns = qMax(columns, it.key().second + 1);
    return columns;
}

namespace {

using kv::word::WordError;

void parse(const kv::word::Package& package, const QString& part, pugi::xml_document& doc)
{
    // load_buffer copies the bytes, so the document outlives this array. parse_ws_pcdata keeps
    // text made of blanks alone, which the default flags would drop from a cell.
    const QByteArray bytes = package.data(part);
    if (bytes.isEmpty() || !doc.load_buffer(bytes.constData(), size_t(bytes.size()),
                                            pugi::parse_default | pugi::parse_ws_pcdata))
        throw WordError(QStringLiteral("Darbgrāmatā trūkst daļas \"%1\" vai tā ir bojāta !!!").arg(part));
}

// The text of a shared or inline string: its own text or its runs' texts.
QString stringItem(pugi::xml_node item)
{
    // A direct text wins; otherwise the runs are joined in file order with nothing between them,
    // so "Jā" and "nis" give "Jānis".
    if (pugi::xml_node t = item.child("t"))
        return QString::fromUtf8(t.text().get());
    QString text;
    for (pugi::xml_node run : item.children("r"))
        text += QString::fromUtf8(run.child("t").text().get());
    return text;
}

// "B12" → (11, 1)
QPair<int, int> cellPosition(const QString& ref)
{
    // The letters count in base 26 with A as 1, there being no zero digit. "AB12": A gives 1, B
    // gives 1 * 26 + 2 = 28, hence column 27, and row 11.
    int column = 0;
    int i = 0;
    while (i < ref.size() && ref[i].isLetter())
        column = column * 26 + (ref[i++].toUpper().unicode() - 'A' + 1);
    return {ref.mid(i).toInt() - 1, column - 1};
}

} // namespace

QList<XlsxSheet> readXlsx(const QString& path)
{
    const kv::word::Package package = kv::word::Package::read(path);
    QStringList shared;
    // A workbook may come without this part when no cell uses a shared string, so its absence is
    // no error.
    if (package.has(QStringLiteral("xl/sharedStrings.xml"))) {
        pugi::xml_document doc;
        parse(package, QStringLiteral("xl/sharedStrings.xml"), doc);
        for (pugi::xml_node si : doc.document_element().children("si"))
            shared << stringItem(si);
    }
    // A target with a leading slash counts from the package root, others from xl/:
    // "/xl/worksheets/sheet1.xml" and "worksheets/sheet1.xml" both become
    // "xl/worksheets/sheet1.xml".
    QMap<QString, QString> targets;
    {
        pugi::xml_document rels;
        parse(package, QStringLiteral("xl/_rels/workbook.xml.rels"), rels);
        for (pugi::xml_node rel : rels.document_element().children("Relationship")) {
            const QString target = QString::fromUtf8(rel.attribute("Target").value());
            targets[QString::fromUtf8(rel.attribute("Id").value())] =
                target.startsWith(QLatin1Char('/')) ? target.mid(1) : QDir::cleanPath(QStringLiteral("xl/") + target);
        }
    }
    pugi::xml_document workbook;
    parse(package, QStringLiteral("xl/workbook.xml"), workbook);
    QList<XlsxSheet> sheets;
    // The sheets keep the order of this list, whatever the names of their parts.
    for (pugi::xml_node entry : workbook.document_element().child("sheets").children("sheet")) {
        XlsxSheet sheet;
        sheet.name = QString::fromUtf8(entry.attribute("name").value());
        pugi::xml_document doc;
        parse(package, targets.value(QString::fromUtf8(entry.attribute("r:id").value())), doc);
        for (pugi::xml_node row : doc.document_element().child("sheetData").children("row")) {
            for (pugi::xml_node c : row.children("c")) {
                XlsxCell cell;
                const QString type = QString::fromUtf8(c.attribute("t").value());
                const QString value = QString::fromUtf8(c.child("v").text().get());
                if (type == QLatin1String("s")) {
                    cell.type = XlsxCell::Type::Text;
                    // The cell holds an index into the shared list; value() gives an empty string
                    // for an index past its end.
                    cell.text = shared.value(value.toInt());
                } else if (type == QLatin1String("inlineStr")) {
                    cell.type = XlsxCell::Type::Text;
                    cell.text = stringItem(c.child("is"));
                } else if (type == QLatin1String("str")) {
                    cell.type = XlsxCell::Type::Text;
                    cell.text = value;
                } else if (type == QLatin1String("b")) {
                    cell.type = XlsxCell::Type::Boolean;
                    cell.text = value;
                    cell.number = value.toDouble();
                } else if (c.child("v")) {
                    cell.type = XlsxCell::Type::Number;
                    cell.text = value;
                    cell.number = value.toDouble();
                } else {
                    // A cell with no value, such as one that carries only a style, is left out, so
                    // it doesn't enlarge rowCount() or columnCount().
                    continue;
                }
                sheet.cells.insert(cellPosition(QString::fromUtf8(c.attribute("r").value())), cell);
            }
        }
        sheets << sheet;
    }
    return sheets;
}

} // namespace kv::workbook
