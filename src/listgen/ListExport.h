#pragma once

#include "platform/db/Query.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kv::listgen {

// The CSV form of a list: a header of the column titles and one line per
// row, every field followed by ";", lines ended by CR LF, code page 1257;
// fields quoted as every CSV file of the system quotes them (CsvQuoted).
QByteArray CsvBytes(const QStringList& titles, const kv::db::RowSet& rows);

// Where an export file goes: a bare name into the user's report folder.
QString OutputPath(const QString& name, const QString& reportFolder);

// The workbook's column names: each result column's name, made unique by a
// number when it repeats (SUM columns of the server all come back alike).
QStringList UniqueColumnNames(const QStringList& names);

// Writes the workbook: one sheet, a title row of column names, numbers as
// numbers. False, with the reason in `error`, when it was not written. Both
// files are created readable only by their owner: a list may hold personal
// codes.
bool WriteListWorkbook(const QString& path, const kv::db::RowSet& rows, QString& error);
// Writes the CSV file; false with the reason in `error`.
bool WriteListCsv(const QString& path, const QStringList& titles, const kv::db::RowSet& rows, QString& error);

} // namespace kv::listgen
