/*
 * Turns the stored text of blocked dates and weekdays into entries for display, and builds or
 * removes single lines of it. Both readers share one parser and differ only in the function that
 * labels the day. Removal rebuilds the line from an entry's parts through the same BlockedLine
 * that writes new ones, so the two forms cannot drift apart.
 */
#include "masterdata/BlockedTimes.h"

#include "core/DateFormat.h"

namespace kv::masterdata {

using kv::core::kDateFormat;

namespace {

// "1|VISI|" gives day "1", time "VISI" and the label "Pirmdiena  | VISI". A missing part becomes
// an empty string, since section() returns one.
QList<BlockedEntry> read(const QString& blob, QString (*label)(const QString& day))
{
    QList<BlockedEntry> out;
    for (const QString& line : blob.split(u'\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QString day = line.section(u'|', 0, 0).trimmed();
        const QString time = line.section(u'|', 1, 1).trimmed();
        out << BlockedEntry{day, time, label(day) + time};
    }
    return out;
}

QString dateLabel(const QString& day)
{
    const QDate d = kv::core::ReadDate(day);
    return d.isValid() ? d.toString(kDateFormat) + QStringLiteral(" | ") : QStringLiteral("    VISI   | ");
}

QString weekdayLabel(const QString& day)
{
    // Each label, like the one for all days, has eleven characters before the bar, which lines up
    // the times in a fixed-width font.
    static const char* labels[] = {"Pirmdiena  | ", "Otrdiena   | ", "Trešdiena  | ", "Ceturdiena | ",
                                   "Piektdiena | ", "Sestdiena  | ", "Svētdiena  | "};
    bool ok = false;
    const int n = day.toInt(&ok);
    if (ok && n >= 1 && n <= 7)
        return QString::fromUtf8(labels[n - 1]);
    return QStringLiteral("   VISAS   | ");
}
} // namespace

const QStringList& WeekdayNames()
{
    static const QStringList names = {QStringLiteral("Pirmdiena"),  QStringLiteral("Otrdiena"),  QStringLiteral("Trešdiena"),
                                      QStringLiteral("Ceturdiena"), QStringLiteral("Piektdiena"), QStringLiteral("Sestdiena"),
                                      QStringLiteral("Svētdiena")};
    return names;
}

QString BlockedLine(const QString& dayPart, const QString& timePart)
{
    return dayPart + u'|' + timePart + QStringLiteral("|\n");
}

QString BlockedDateLine(bool allDates, const QDate& date, bool allTimes, const QString& lessonTime)
{
    return BlockedLine(allDates ? BlockedAll : date.toString(kDateFormat), allTimes ? BlockedAll : lessonTime);
}

// The index counts from 0 but the stored number from 1: index 0 with all times gives "1|VISI|" and
// a line feed.
QString BlockedWeekdayLine(bool allDays, int weekdayIndex, bool allTimes, const QString& lessonTime)
{
    return BlockedLine(allDays ? BlockedAll : QString::number(weekdayIndex + 1), allTimes ? BlockedAll : lessonTime);
}

QList<BlockedEntry> ReadBlockedDates(const QString& blob)
{
    return read(blob, &dateLabel);
}

QList<BlockedEntry> ReadBlockedWeekdays(const QString& blob)
{
    return read(blob, &weekdayLabel);
}

QString RemoveBlockedLine(const QString& blob, const BlockedEntry& entry)
{
    const QString line = BlockedLine(entry.dayPart, entry.timePart);
    // A match must begin a line: "1|9.00|" is also found inside "11|9.00|", where the character
    // before it is a digit, so the search goes on.
    for (qsizetype at = blob.indexOf(line); at >= 0; at = blob.indexOf(line, at + 1))
        if (at == 0 || blob[at - 1] == u'\n')
            return blob.left(at) + blob.mid(at + line.size());
    // the last line may lack its line feed
    const QString last = line.left(line.size() - 1);
    // The size comparison comes first because a blob that is only this line has no character
    // before it to look at.
    if (blob.endsWith(last) && (blob.size() == last.size() || blob[blob.size() - last.size() - 1] == u'\n'))
        return blob.left(blob.size() - last.size());
    return blob;
}

} // namespace kv::masterdata
