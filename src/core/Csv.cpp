/*
 * Takes import lines apart and quotes fields for files being written. CsvField looks up the
 * delimiters around one field on each call, while CsvFields splits the line once; neither gives
 * quotes a meaning. Number fields go to CsvNumberValue, which has ReadAmount read the text and
 * turns the exact decimal into a double.
 */
#include "core/Csv.h"

#include "core/Amounts.h"
#include "core/MyProcStrings.h"
#include "platform/codepage/Cp1257.h"

namespace kv::core {

QString CsvQuoted(const QString& text, QChar separator)
{
    QString field = kv::cp1257::blankControls(text);
    if (!field.contains(u';') && !field.contains(separator) && !field.contains(u'"'))
        return field;
    return u'"' + field.replace(QStringLiteral("\""), QStringLiteral("\"\"")) + u'"';
}

QVariant CsvField(const QString& line, int field, int kind, const QString& delimiter, bool* ok)
{
    if (ok)
        *ok = true;
    if (kind != CsvText && kind != CsvNumber)
        return {};
    const QString delim = delimiter.isEmpty() ? QStringLiteral(";") : delimiter;
    QString text;
    if (field >= 1) {
        qsizetype start = 0;
        bool present = true;
        if (field > 1) {
            // PosNth counts from 1 and gives 0 for none. In "a;b;c", field 2 has before 2 and end
            // 4, so start is 2 and the length 1: "b".
            const int before = PosNth(delim, line, field - 1);
            if (before == 0)
                present = false;
            else
                start = before - 1 + delim.size();
        }
        if (present) {
            const int end = PosNth(delim, line, field);
            text = end == 0 ? line.mid(start) : line.mid(start, end - 1 - start);
        }
    }
    if (kind == CsvText)
        return text;
    return CsvNumberValue(text, ok);
}

QStringList CsvFields(const QString& line, QChar delimiter)
{
    return line.split(delimiter);
}

QVariant CsvNumberValue(const QString& text, bool* ok)
{
    if (ok)
        *ok = true;
    if (text.trimmed().isEmpty())
        return 0.0;
    // the one number reader: "," or "." as the point, no exponent, no "nan"
    const AmountReading r = ReadAmount(text, NumberField(QString(), 6, true));
    // The reason in r.error is dropped and callers get only the flag, so the field needs no name.
    if (!r.ok()) {
        if (ok)
            *ok = false;
        return {};
    }
    return ToDouble(*r.value);
}

} // namespace kv::core
