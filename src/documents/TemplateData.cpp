/*
 * Turns fetched rows into the text and the numbers a filled document shows. FillContext chooses
 * which of its two data sets a name is read from, DataSet finds the column and reads the cell of
 * its current record, and ValueText or ValueNumber converts that cell. The context keeps plain
 * pointers to the sets, so whoever creates them must keep them alive as long as the context.
 */
#include "documents/TemplateData.h"

#include "core/Amounts.h"
#include "core/DateFormat.h"
#include "documents/Numbers.h"
#include "platform/codepage/Cp1257.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

namespace kv::documents {

int DataSet::fieldIndex(const QString& name) const
{
    for (int i = 0; i < rows.columns.size(); ++i)
        if (rows.columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant DataSet::value(int column) const
{
    // A column of -1 from fieldIndex ends here as an invalid value, which ValueText turns into
    // empty text and ValueNumber into nullopt.
    if (current < 0 || current >= rows.size() || column < 0)
        return {};
    return rows.rows[current].value(column);
}

void FillContext::report(const QString& message)
{
    if (!messages.contains(message))
        messages << message;
}

DataSet* FillContext::fieldSource(const QString& name) const
{
    // The result is a candidate, not a proof: a name found in neither set still gives the
    // fallback, which may be null when there is no second set.
    if (detailTableCount <= 1)
        return main && main->hasField(name) ? main : second;
    return second && second->hasField(name) ? second : main;
}

DataSet* FillContext::sumSource(const QString& name) const
{
    // The main set wins here even after two detail tables. A field in both sets is then read from
    // the second by fieldSource but summed from the main one.
    if (detailTableCount >= 2 && second && !(main && main->hasField(name)))
        return second;
    return main;
}

DataSet* FillContext::recordNumberSource() const
{
    return detailTableCount > 1 && second ? second : main;
}

kv::cp1257::Kept FillContext::kept(const QString& name) const
{
    return multiLine.contains(name, Qt::CaseInsensitive) ? kv::cp1257::Kept::LineBreaks : kv::cp1257::Kept::Nothing;
}

QString ValueText(const QVariant& value, QChar decimalPoint, kv::cp1257::Kept kept)
{
    if (!value.isValid() || value.isNull())
        return {};
    QString text;
    switch (value.typeId()) {
    case QMetaType::QDate:
        text = value.toDate().toString(kv::core::kDateFormat);
        break;
    case QMetaType::QDateTime: {
        const QDateTime moment = value.toDateTime();
        // A time of exactly midnight counts as no time, so such a moment shows its date alone.
        text = moment.time() == QTime(0, 0) ? moment.date().toString(kv::core::kDateFormat)
                                            : moment.toString(kv::core::kDateFormat + QStringLiteral(" HH:mm:ss"));
        break;
    }
    case QMetaType::QTime:
        text = value.toTime().toString(QStringLiteral("HH:mm:ss"));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        text = kv::core::GeneralText(value.toDouble(), decimalPoint);
        break;
    case QMetaType::QByteArray:
        return {}; // a picture or other binary value has no text
    default:
        text = value.toString();
    }
    // Pairs go first: replacing lone returns first would make two line feeds of one "\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // blanked here, where a value enters the document: the document lays a
    // tab or a line feed out as a tab or a new line, and the text evaluated
    // and the text in the document stay the same
    return kv::cp1257::blankControls(text, kept).trimmed();
}

std::optional<double> ValueNumber(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return value.toDouble();
    case QMetaType::QString:
        return ReadNumber(value.toString());
    // Dates, booleans and binary values are no number here, which differs from being 0.
    default:
        return std::nullopt;
    }
}

} // namespace kv::documents
