#pragma once

#include <QDate>
#include <QString>

namespace kv::core {

// "2024.gada 05.martā"; empty for a null or invalid date.
QString DateLvText(const QDate& date);
// The month's name in the locative ("janvārī" … "decembrī"), month 1 to 12.
QString MonthLocative(int month);

QDate FirstDayOfMonth(const QDate& date);
QDate LastDayOfMonth(const QDate& date);
int YearOfDate(const QDate& date);

// The date moved by `months` (may be negative) keeping its day; a day the
// target month lacks (31 April) gives day 1 of that month.
QDate AddMonthsKeepDay(int months, const QDate& date);

// The study years "2000/2001" … up to the study year after the current one
// (a study year begins on 1 September), one per line, no line feed after the last.
QString StudyYearList();

} // namespace kv::core
