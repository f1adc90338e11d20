/*
 * Reads a week of the timetable from the database and lays it out as day and slot rows, columns
 * and cells, with the texts each of the three views shows. The settings and the lessons are read
 * first, both inside the caller's transaction, and BuildWeekGrid then works on those values alone
 * without touching the database. Cells, columns and the off-grid list hold indexes into the grid's
 * own copy of the lessons, so that list must not be reordered or shortened after the build.
 * Columns appear in the order their first lessons arrive, so the lessons must be read for the same
 * view as the grid is built for.
 */
#include "teaching/WeekGrid.h"

#include "core/LiveRows.h"
#include "platform/db/Query.h"

#include <QStringList>

namespace kv::teaching {

// Takes the settings row with the lowest ISN. Without such a row the result has no slots and no
// work days, so a grid built from it has no rows and keeps each lesson in offGrid.
TimetableSettings ReadTimetableSettings(kv::db::Transaction& tr)
{
    QStringList columns;
    for (int i = 1; i <= 20; ++i)
        columns << QStringLiteral("LAIKS%1_NO").arg(i) << QStringLiteral("LAIKS%1_LIDZ").arg(i);
    for (int d = 1; d <= 7; ++d)
        columns << QStringLiteral("WORKDAY_%1").arg(d);
    const kv::db::RowSet rs = kv::db::Query::select(tr,
        QStringLiteral("SELECT FIRST 1 %1 FROM N_ISI ORDER BY ISN").arg(columns.join(QStringLiteral(", "))));
    TimetableSettings s;
    if (rs.isEmpty())
        return s;
    for (int i = 1; i <= 20; ++i) {
        const double from = rs.value(0, QStringLiteral("LAIKS%1_NO").arg(i)).toDouble();
        const double to = rs.value(0, QStringLiteral("LAIKS%1_LIDZ").arg(i)).toDouble();
        // A gap ends the list even when later pairs are filled: with pairs 1, 2 and 4 set, only
        // two slots are read. A slot therefore cannot start or end at 0.
        if (MinutesOf(from) == 0 || MinutesOf(to) == 0)
            break;
        s.lessonSlots << Slot{from, to};
    }
    // WORKDAY_1 is Monday and goes to workdays[0], matching the shift in isWorkday. Anything but
    // "T" after trimming, an empty column included, is a day off.
    for (int d = 1; d <= 7; ++d)
        s.workdays[d - 1] = rs.value(0, QStringLiteral("WORKDAY_%1").arg(d)).toString().trimmed() == QLatin1String("T");
    return s;
}

// Both ends of the week count, as BETWEEN is inclusive. The sort order is put into the SQL as text
// because a bound parameter cannot name columns; it comes only from the switch below, while the
// dates are bound.
QList<WeekLesson> ReadWeekLessons(kv::db::Transaction& tr, GridView view, const Week& week)
{
    // the order of each view, from a fixed list; the key column closes each
    // order so that a column's lessons come together
    QString order;
    switch (view) {
    case GridView::Groups:
        order = QStringLiteral("P.INOS, S.ISSTUDPROGR, S.KURSS, S.GRUPA, S.DATUMS, S.LAIKS_NO, S.ISN");
        break;
    case GridView::Teachers:
        // Two teachers of the same name, say keys 4 and 9, are kept apart by ISPASNIEDZEJS;
        // without it their lessons would mix by course year, group and date.
        order = QStringLiteral("T.UZVARDS, T.VARDS, S.ISPASNIEDZEJS, S.KURSS, S.GRUPA, S.DATUMS, S.LAIKS_NO, S.ISN");
        break;
    case GridView::Rooms:
        order = QStringLiteral("R.KODS, R.GNOS, S.ISTELPA, T.UZVARDS, S.KURSS, S.GRUPA, S.DATUMS, S.LAIKS_NO, S.ISN");
        break;
    }
    // left joins: a lesson is shown even when a name is missing
    const kv::db::RowSet rs = kv::db::Query::select(tr, QStringLiteral(
        "SELECT S.ISN, S.ISSTUDPROGR, S.ISSTUDKURSS, S.ISPASNIEDZEJS, S.ISTELPA, S.DATUMS, S.LAIKS_NO, S.LAIKS_LIDZ, "
        "S.KURSS, S.GRUPA, S.APAKSGRUPA, P.INOS AS STUDPROGR, K.GNOS AS STUDKURSS, R.KODS AS TELPA, R.GNOS AS TELPAS_NOS, "
        "T.VARDS, T.UZVARDS "
        "FROM O_STUNDAS S "
        "LEFT JOIN N_STUDPROGR P ON P.ISN = S.ISSTUDPROGR "
        "LEFT JOIN N_STUDKURSS K ON K.ISN = S.ISSTUDKURSS "
        "LEFT JOIN N_TELPA R ON R.ISN = S.ISTELPA "
        "LEFT JOIN N_PASNIEDZEJS T ON T.ISN = S.ISPASNIEDZEJS "
        "WHERE %1 AND S.DATUMS BETWEEN :NO AND :LIDZ "
        "ORDER BY %2").arg(kv::core::LiveSql(QStringLiteral("S")), order),
        {{QStringLiteral("NO"), week.first}, {QStringLiteral("LIDZ"), week.last}});
    QList<WeekLesson> out;
    out.reserve(rs.size());
    for (int i = 0; i < rs.size(); ++i) {
        auto v = [&](const char* c) { return rs.value(i, QString::fromLatin1(c)); };
        // A NULL, such as a name no join found, reads as 0 or an empty string and replaces the
        // defaults of WeekLesson.
        WeekLesson l;
        l.isn = v("ISN").toInt();
        l.programme = v("ISSTUDPROGR").toInt();
        l.studyCourse = v("ISSTUDKURSS").toInt();
        l.teacher = v("ISPASNIEDZEJS").toInt();
        l.room = v("ISTELPA").toInt();
        l.date = v("DATUMS").toDate();
        l.from = v("LAIKS_NO").toDouble();
        l.to = v("LAIKS_LIDZ").toDouble();
        l.courseYear = v("KURSS").toInt();
        l.group = v("GRUPA").toString();
        l.subgroup = v("APAKSGRUPA").toString();
        l.programmeShort = v("STUDPROGR").toString();
        l.courseName = v("STUDKURSS").toString();
        l.roomCode = v("TELPA").toString();
        l.roomName = v("TELPAS_NOS").toString();
        l.teacherFirst = v("VARDS").toString();
        l.teacherLast = v("UZVARDS").toString();
        out << l;
    }
    return out;
}

// The bars keep the parts apart: programme 1 in year 12 and programme 11 in year 2 give "1|12|A"
// and "11|2|A", where plain joining would give "112A" for both.
QString ColumnKey(GridView view, const WeekLesson& l)
{
    switch (view) {
    case GridView::Groups:
        return QStringLiteral("%1|%2|%3").arg(l.programme).arg(l.courseYear).arg(l.group);
    case GridView::Teachers:
        return QString::number(l.teacher);
    case GridView::Rooms:
        return QString::number(l.room);
    }
    return {};
}

// For display only, since two columns may carry the same heading; look columns up by ColumnKey.
// Programme "DS", year 1, group "A" gives "DS 1 -A " with a blank at the end.
QString ColumnHeading(GridView view, const WeekLesson& l)
{
    switch (view) {
    case GridView::Groups:
        return l.programmeShort + u' ' + QString::number(l.courseYear) + QStringLiteral(" -") + l.group + u' ';
    case GridView::Teachers:
        return l.teacherFirst + u' ' + l.teacherLast;
    case GridView::Rooms:
        return l.roomCode;
    }
    return {};
}

// Leaves out what the column heading already says: the room view, for instance, names the teacher
// and the group but not the room.
QString CellText(GridView view, const WeekLesson& l)
{
    switch (view) {
    case GridView::Groups:
        return l.courseName + u' ' + l.roomCode;
    case GridView::Teachers:
        return l.programmeShort + u' ' + QString::number(l.courseYear) + u' ' + l.group + u' ' + l.roomCode;
    case GridView::Rooms:
        return l.teacherFirst + u' ' + l.teacherLast + u' ' + l.programmeShort + u' ' + QString::number(l.courseYear)
            + u' ' + l.group + u' ';
    }
    return {};
}

QString WeekdayName(int isoWeekday)
{
    static const QStringList names = {QStringLiteral("Pirmdiena"), QStringLiteral("Otrdiena"), QStringLiteral("Trešdiena"),
                                      QStringLiteral("Ceturtdiena"), QStringLiteral("Piektdiena"),
                                      QStringLiteral("Sestdiena"), QStringLiteral("Svētdiena")};
    // QList::value gives an empty string outside the list, so the weekday 0 of an invalid date
    // yields no name instead of a bad index.
    return names.value(isoWeekday - 1);
}

QString DayHeadingText(const QDate& date)
{
    return WeekdayName(date.dayOfWeek()) + u'-' + date.toString(QStringLiteral("dd.MM.yyyy"));
}

QString OffGridText(const WeekLesson& l)
{
    return DayHeadingText(l.date) + u' ' + SlotText(l.from, l.to) + QStringLiteral(": ") + l.programmeShort + u' '
        + QString::number(l.courseYear) + QStringLiteral(" -") + l.group + QStringLiteral(", ") + l.courseName
        + QStringLiteral(", ") + l.teacherFirst + u' ' + l.teacherLast + QStringLiteral(", ") + l.roomCode;
}

QString WeekGrid::cellText(int row, int column) const
{
    QStringList texts;
    for (int i : cellLessons(row, column))
        texts << CellText(view, lessons.at(i));
    return texts.join(u'/');
}

int WeekGrid::rowOf(const QDate& date, int slotIndex) const
{
    // Heading rows share the date of their slots and have slot -1, so they are passed over; a
    // search for slot -1 finds nothing.
    for (int r = 0; r < rows.size(); ++r)
        if (!rows.at(r).dayHeading && rows.at(r).date == date && rows.at(r).slot == slotIndex)
            return r;
    return -1;
}

int WeekGrid::columnOf(const QString& key) const
{
    for (int c = 0; c < columns.size(); ++c)
        if (columns.at(c).key == key)
            return c;
    return -1;
}

WeekGrid BuildWeekGrid(GridView view, const Week& week, const TimetableSettings& settings,
                       const QList<WeekLesson>& lessons)
{
    WeekGrid g;
    g.view = view;
    g.week = week;
    g.lessons = lessons;
    // An invalid date stays invalid under addDays and sorts before real dates, so without the
    // isValid check a week with no start would loop forever.
    for (QDate d = week.first; d.isValid() && d <= week.last; d = d.addDays(1)) {
        if (!settings.isWorkday(d.dayOfWeek()))
            continue;
        GridRow heading;
        heading.dayHeading = true;
        heading.weekday = d.dayOfWeek();
        heading.date = d;
        heading.text = DayHeadingText(d);
        g.rows << heading;
        for (int s = 0; s < settings.lessonSlots.size(); ++s) {
            GridRow row;
            row.weekday = d.dayOfWeek();
            row.date = d;
            row.slot = s;
            row.from = settings.lessonSlots.at(s).from;
            row.to = settings.lessonSlots.at(s).to;
            row.text = settings.lessonSlots.at(s).text();
            g.rows << row;
        }
    }
    // The column is made before the slot is looked up, so a lesson that ends up in offGrid still
    // gets its column, perhaps one with no filled cell.
    for (int i = 0; i < lessons.size(); ++i) {
        const WeekLesson& l = lessons.at(i);
        const QString key = ColumnKey(view, l);
        int column = g.columnOf(key);
        if (column < 0) {
            g.columns << GridColumn{key, ColumnHeading(view, l), i};
            column = int(g.columns.size()) - 1;
        }
        // Both bounds must match, compared in minutes and not as doubles: a lesson from 8.30 to
        // 9.15 does not go into a slot from 8.30 to 10.00. Of two equal slots the first one takes
        // the lesson.
        int slot = -1;
        for (int s = 0; s < settings.lessonSlots.size() && slot < 0; ++s)
            if (settings.lessonSlots.at(s).fromMinutes() == MinutesOf(l.from) && settings.lessonSlots.at(s).toMinutes() == MinutesOf(l.to))
                slot = s;
        const int row = slot < 0 ? -1 : g.rowOf(l.date, slot);
        if (row < 0)
            g.offGrid << i;
        else
            g.place(row, column, i);
    }
    return g;
}

} // namespace kv::teaching
