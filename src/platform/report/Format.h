#pragma once

#include <QString>
#include <QVariant>

namespace kv::report {

// The text a value shows without a format: empty for NULL, dates as
// "dd.MM.yyyy" (with " hh:mm:ss" when a time of day is set), numbers in the
// general form (up to 15 significant digits). Every number, here and in
// formatValue, takes the workstation's decimal separator
// (kv::settings::decimalPoint).
QString displayText(const QVariant& value);

// Formats a value:
//   ""                 displayText()
//   "#0.00", "0.0", "0", "#,##0.00"   numbers (text before and after the mask is kept)
//   "%10.2f", "%8.2f", "%d", "%s"      printf-like, right-aligned to the width
//   "dd.MM.yyyy", "dd.MM.yyyy hh:mm"   dates and times (Qt's date syntax)
// NULL always gives an empty text.
QString formatValue(const QVariant& value, const QString& format);

} // namespace kv::report
