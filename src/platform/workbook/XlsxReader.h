#pragma once

#include <QList>
#include <QMap>
#include <QPair>
#include <QString>

namespace kv::workbook {

// One cell as a workbook holds it.
struct XlsxCell {
    enum class Type { Empty, Text, Number, Boolean };
    Type type = Type::Empty;
    QString text;   // the text, or the number as written in the file
    double number = 0;
};

struct XlsxSheet {
    QString name;
    QMap<QPair<int, int>, XlsxCell> cells; // (row, column), 0-based
    int rowCount() const;                  // rows up to the last one holding a cell
    int columnCount() const;
    XlsxCell cell(int row, int column) const { return cells.value({row, column}); }
};

// Reads the sheets and cell values of an .xlsx file (no formatting).
// Throws kv::word::WordError when the file cannot be read.
QList<XlsxSheet> readXlsx(const QString& path);

} // namespace kv::workbook
