#pragma once

#include <QDate>
#include <QString>
#include <map>
#include <utility>
#include <variant>

namespace kv::workbook {

// A small writer of the older binary .xls workbook (BIFF8 records in a
// compound file), for peers that read nothing newer: one sheet of text,
// numbers and dates. Cells are kept in memory; nothing reaches the disk before
// close(), which writes the file as kv::settings::writePrivateFile does
// (readable and writable only by its owner from its first byte, beside the
// target and then moved into place), so an old file is replaced only by a
// complete new one. Failures return false with errorText() in Latvian;
// nothing is shown to the user.
class XlsWriter {
public:
    explicit XlsWriter(const QString& path, const QString& sheetName = QStringLiteral("Sheet"));

    // Rows 0..65535, columns 0..255, as the format allows.
    // A control character in the text becomes a blank, as in every writer.
    bool writeText(int row, int column, const QString& text);
    bool writeNumber(int row, int column, double value);
    bool writeDate(int row, int column, const QDate& date); // shown as dd.mm.yyyy
    bool close();

    const QString& path() const { return m_path; }
    const QString& errorText() const { return m_error; }

    // The whole file as close() writes it (tests look at its structure).
    QByteArray bytes() const;

private:
    bool place(int row, int column);
    using Value = std::variant<QString, double, QDate>;
    std::map<std::pair<int, int>, Value> m_cells;
    QString m_path;
    QString m_sheet;
    QString m_error;
};

} // namespace kv::workbook
