#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Reading the fields of a delimited import line and quoting the fields of
// the CSV files the system writes: one place for both.
namespace kv::core {

// Kinds of CsvField.
enum CsvKind { CsvText = 1, CsvNumber = 2 };

// Field `field` (1-based) of a delimited import line; no quoting, an empty
// delimiter means ";". Missing fields are empty texts.
//  - CsvText: the field's text as it stands (not trimmed);
//  - CsvNumber: read by the one number reader (core/Amounts.h): "," or "."
//    as the decimal point whatever the workstation uses, blanks around it,
//    up to nine whole digits and six decimals; an empty field is 0. A field
//    that does not read as a number (an exponent, "nan", letters) gives an
//    invalid QVariant and *ok = false, so an import can refuse the line
//    instead of storing 0.
//  - any other kind: an invalid QVariant.
QVariant CsvField(const QString& line, int field, int kind, const QString& delimiter = {}, bool* ok = nullptr);

// Every field of a line at once, as CsvField reads them one by one: field n
// is element n - 1 (value(n - 1) is empty for a field the line lacks). An
// import reading many fields of a line splits it once with this.
QStringList CsvFields(const QString& line, QChar delimiter = u';');
// A field's text read as CsvField reads a CsvNumber (empty is 0; anything
// that is not a number is invalid with *ok = false).
QVariant CsvNumberValue(const QString& text, bool* ok = nullptr);

// A field as every CSV file the system writes puts it. A control character
// (a tab, a vertical tab, a line feed pasted into a name) becomes a blank
// (kv::cp1257::blankControls), so no value splits its line or its field.
// The field then stands as it is or, when it holds ";", the file's own
// separator or a quote, in double quotes with each quote doubled (so a
// spreadsheet reads it back whole).
QString CsvQuoted(const QString& text, QChar separator = u';');

} // namespace kv::core
