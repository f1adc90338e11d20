/*
 * Plain calendar arithmetic and Latvian date wording on QDate, with no database access. The
 * functions share no state; only the list of study years depends on the clock.
 */
#include "core/MyProcDates.h"

#include "platform/clock/Clock.h"

#include <QStringList>

namespace kv::core {

QString MonthLocative(int month)
{
    static const char16_t* const names[12] = {u"janvārī", u"februārī", u"martā", u"aprīlī", u"maijā", u"jūnijā",
                                              u"jūlijā", u"augustā", u"septembrī", u"oktobrī", u"novembrī",
                                              u"decembrī"};
    return month >= 1 && month <= 12 ? QString::fromUtf16(names[month - 1]) : QString();
}

QString DateLvText(const QDate& date)
{
    if (!date.isValid())
        return {};
    return date.toString(QStringLiteral("yyyy")) + QStringLiteral(".gada ") + date.toString(QStringLiteral("dd"))
           + u'.' + MonthLocative(date.month());
}

QDate FirstDayOfMonth(const QDate& date)
{
    return QDate(date.year(), date.month(), 1);
}

QDate LastDayOfMonth(const QDate& date)
{
    return QDate(date.year(), date.month(), date.daysInMonth());
}

int YearOfDate(const QDate& date)
{
    return date.year();
}

QDate AddMonthsKeepDay(int months, const QDate& date)
{
    // Worked in plain numbers, because a QDate cannot hold the in-between month. January 2024 with
    // -13 months gives month -12, then 2023 and month 0, and the correction below makes it
    // December 2022.
    int year = date.year();
    int month = date.month() + months;
    // Whole years first, so a large count needs no long loop.
    year += (month - 1) / 12;
    month = (month - 1) % 12 + 1;
    if (month < 1) {
        month += 12;
        --year;
    }
    const QDate moved(year, month, date.day());
    return moved.isValid() ? moved : QDate(year, month, 1);
}

QString StudyYearList()
{
    const QDate today = kv::clock::today();
    // From September on the current year starts the study year; in March 2025 `current` is 2024
    // and the list ends with "2025/2026".
    const int current = today.month() >= 9 ? today.year() : today.year() - 1;
    // Never shorter than the list the program always offered.
    const int last = std::max(current + 1, 2022);
    QStringList years;
    for (int y = 2000; y <= last; ++y)
        years << QStringLiteral("%1/%2").arg(y).arg(y + 1);
    return years.join(u'\n');
}

} // namespace kv::core
