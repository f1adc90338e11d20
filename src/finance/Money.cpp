#include "finance/Money.h"

#include "core/MyProcStrings.h"

#include <QLocale>
#include <cmath>

namespace kv::finance {

Cents ToCents(double value)
{
    return Cents(std::llround(kv::core::RoundDigits(2, value) * 100.0));
}

bool ParseAmount(const QString& text, Cents* cents)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    bool negative = false;
    if (t.startsWith(u'-') || t.startsWith(u'+')) {
        negative = t.startsWith(u'-');
        t = t.mid(1).trimmed();
    }
    const qsizetype dot = t.indexOf(u'.');
    const QString whole = dot < 0 ? t : t.left(dot);
    const QString frac = dot < 0 ? QString() : t.mid(dot + 1);
    if (whole.isEmpty() && frac.isEmpty())
        return false;
    // 13 whole digits are far beyond any tuition amount and safe in cents
    if (whole.size() > 13 || frac.size() > 9)
        return false;
    for (const QChar c : whole + frac)
        if (c < u'0' || c > u'9')
            return false;
    const qint64 units = (whole.isEmpty() ? 0 : whole.toLongLong()) * 1000000000LL
        + (frac.isEmpty() ? 0 : frac.leftJustified(9, u'0').toLongLong());
    const Cents c = kv::db::Rescale(units, 9, 2);
    if (cents)
        *cents = negative ? -c : c;
    return true;
}

QString FormatAmountPoint(Cents cents)
{
    const Cents a = cents < 0 ? -cents : cents;
    return QStringLiteral("%1%2.%3")
        .arg(cents < 0 ? QStringLiteral("-") : QString())
        .arg(a / 100)
        .arg(int(a % 100), 2, 10, QChar(u'0'));
}

bool ParseNumber(const QString& text, double* value)
{
    QString t = text.trimmed();
    t.replace(u',', u'.');
    if (t.isEmpty()) {
        *value = 0;
        return true;
    }
    bool ok = false;
    *value = QLocale::c().toDouble(t, &ok);
    return ok;
}

QString FormatAmount(Cents cents)
{
    QString t = FormatAmountPoint(cents);
    const QString point = QLocale().decimalPoint();
    if (point != QStringLiteral("."))
        t.replace(u'.', point);
    return t;
}

Cents CentsOf(const kv::db::Query& q, const QString& column)
{
    return q.scaledValue(column, 2).value_or(0);
}

} // namespace kv::finance
