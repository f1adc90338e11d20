#pragma once

#include "platform/numbers/Numbers.h"

#include <QString>
#include <QStringList>
#include <QVariant>

namespace kv::core {

// Money rounding: half away from zero, where 0.49999999 of the last kept
// decimal already counts as a half (so 1.005 gives 1.01 although it is held
// as 1.00499999…). The system's one rounding, kept in platform/numbers.
using kv::numbers::RoundDigits;

// 1-based position in `text` of the n-th occurrence of `searched`
// (occurrences may overlap), or 0 when there are fewer or n < 1.
int PosNth(const QString& searched, const QString& text, int n);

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

// A field as every CSV file the system writes puts it: as it stands, or,
// when it holds the separator ";", a quote or a line break, in double
// quotes with each quote doubled (so a spreadsheet reads it back whole).
QString CsvQuoted(const QString& text);

// Each character of `text` found at position j of `find` becomes character j
// of `replace`, or is dropped when `replace` is shorter.
QString TranslateChars(const QString& text, const QString& find, const QString& replace);

// Every occurrence of `searched`, left to right, replaced; inserted text is
// never searched again. An empty `searched` leaves the text as it is.
QString ReplaceAll(const QString& text, const QString& searched, const QString& replacement);

// The text cut into pieces of `width` characters, each trimmed and followed by
// one space (a report then breaks long names into lines). A width below 1
// keeps the text as one piece.
QString WrapByWidth(const QString& text, int width);

// Latvian letters with diacritics replaced by their plain Latin letters.
QString StripLatvianDiacritics(const QString& text);

// A random six-digit number from 100000 to 999998 as text, from a
// cryptographic random source (it becomes a student's web password).
QString RandomCode6();

} // namespace kv::core
