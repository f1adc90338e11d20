/*
 * Builds one semester list from two sources and cuts a chosen semester into weeks. ReadSemesters
 * parses the settings text first and then adds table rows, so the text wins for a pair both name.
 * The other functions work on that list alone and share no state: the year and number texts feed
 * the choices, FindSemester turns a chosen pair into an index, and SemesterWeeks passes that
 * entry's days to SplitWeeks.
 */
#include "teaching/Semesters.h"

#include "core/DateFormat.h"
#include "platform/db/Query.h"

#include <QRegularExpression>

namespace kv::teaching {

namespace {

QDate readDay(const QString& text)
{
    // the one date reader: "dd.MM.yyyy" or "d.M.yyyy", a time after it ignored
    return kv::core::ReadDate(text);
}

} // namespace

QList<SemesterEntry> ParseSemesterList(const QString& text)
{
    QList<SemesterEntry> out;
    // CR LF stands first in the pattern, so a Windows line end counts as one break and not two.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    const QStringList lines = text.split(lineBreak);
    for (const QString& line : lines) {
        // The cap counts accepted entries, so rejected lines do not use it up.
        if (out.size() >= MaxListedSemesters)
            break;
        const QStringList f = line.split(u'|');
        if (f.size() < 4)
            continue;
        SemesterEntry e;
        e.year = f.at(0).trimmed();
        bool isNumber = false;
        e.number = f.at(1).trimmed().toInt(&isNumber);
        e.first = readDay(f.at(2));
        e.last = readDay(f.at(3));
        if (e.year.isEmpty() || !isNumber || !e.first.isValid() || !e.last.isValid() || e.last < e.first)
            continue;
        out << e;
    }
    return out;
}

QList<SemesterEntry> ReadSemesters(kv::db::Transaction& tr)
{
    using kv::db::Query;
    QList<SemesterEntry> out = ParseSemesterList(
        Query::scalar(tr, QStringLiteral("SELECT FIRST 1 SEMESTRI FROM N_ISI ORDER BY ISN")).toString());
    const kv::db::RowSet rows = Query::select(tr, QStringLiteral(
        "SELECT MACIBU_GADS, SEMESTRIS, MIN(DATUMS_NO) AS DATUMS_NO, MAX(DATUMS_LIDZ) AS DATUMS_LIDZ "
        "FROM N_SEMESTRI WHERE ISN <> 1 AND DATUMS_NO IS NOT NULL AND DATUMS_LIDZ IS NOT NULL "
        "AND MACIBU_GADS IS NOT NULL AND SEMESTRIS IS NOT NULL "
        "GROUP BY MACIBU_GADS, SEMESTRIS ORDER BY MACIBU_GADS, SEMESTRIS"));
    for (int i = 0; i < rows.size(); ++i) {
        SemesterEntry e;
        e.year = rows.value(i, QStringLiteral("MACIBU_GADS")).toString().trimmed();
        e.number = rows.value(i, QStringLiteral("SEMESTRIS")).toInt();
        e.first = rows.value(i, QStringLiteral("DATUMS_NO")).toDate();
        e.last = rows.value(i, QStringLiteral("DATUMS_LIDZ")).toDate();
        // The lookup runs on the growing list, so it also drops a table pair that matches an
        // earlier one only after trimming.
        if (e.year.isEmpty() || e.last < e.first || FindSemester(out, e.year, QString::number(e.number)) >= 0)
            continue;
        out << e;
    }
    return out;
}

QStringList SemesterYears(const QList<SemesterEntry>& entries)
{
    QStringList out;
    for (const SemesterEntry& e : entries)
        if (!out.contains(e.year))
            out << e.year;
    return out;
}

QStringList SemesterNumbers(const QList<SemesterEntry>& entries)
{
    QStringList out;
    for (const SemesterEntry& e : entries)
        if (!out.contains(QString::number(e.number)))
            out << QString::number(e.number);
    return out;
}

int FindSemester(const QList<SemesterEntry>& entries, const QString& year, const QString& number)
{
    // The first match wins. Only the number text is trimmed here; the year must match exactly.
    for (int i = 0; i < entries.size(); ++i)
        if (entries.at(i).year == year && QString::number(entries.at(i).number) == number.trimmed())
            return i;
    return -1;
}

int DefaultSemester(const QList<SemesterEntry>& entries, const QDate& today)
{
    int next = -1, ended = -1;
    for (int i = 0; i < entries.size(); ++i) {
        const SemesterEntry& e = entries.at(i);
        // Both end days count as inside, and where semesters overlap the earlier entry in the list
        // is returned at once.
        if (e.first <= today && today <= e.last)
            return i;
        if (e.first > today && (next < 0 || e.first < entries.at(next).first))
            next = i;
        if (e.last < today && (ended < 0 || e.last > entries.at(ended).last))
            ended = i;
    }
    // Between semesters the nearest coming one is taken. The latest ended one serves only when
    // nothing lies ahead.
    return next >= 0 ? next : ended;
}

QList<Week> SplitWeeks(const QDate& first, const QDate& last)
{
    QList<Week> out;
    if (!first.isValid())
        return out;
    if (!last.isValid() || last < first)
        return {Week{first, first}};
    QDate start = first;
    while (start <= last && out.size() < MaxWeeks) {
        // Qt counts Monday as 1 and Sunday as 7. A Wednesday start (3) adds 4 days to reach
        // Sunday; a Sunday start adds 0 and gives a one-day week.
        const QDate sunday = start.addDays(7 - start.dayOfWeek());
        const QDate end = sunday < last ? sunday : last;
        out << Week{start, end};
        start = end.addDays(1);
    }
    return out;
}

QList<Week> SemesterWeeks(const QList<SemesterEntry>& entries, const QString& year, const QString& number,
                          const QDate& today)
{
    const int i = FindSemester(entries, year, number);
    if (i < 0)
        return {Week{today, today}};
    return SplitWeeks(entries.at(i).first, entries.at(i).last);
}

} // namespace kv::teaching
