/*
 * Turns the shown week grid into the lines of a CSV file and keeps the user's choice of what goes
 * into it. The options travel through LoadExportOptions and ExportOptionsValues, which must agree
 * on keys and number forms. For the content, ReadExportLessons fetches the texts by lesson key,
 * TimetableCsvLines lays them out along the grid's rows and columns, and WriteTimetableCsv encodes
 * the result and hands it on for writing. The layout step touches neither database nor disk.
 */
#include "teaching/TimetableExport.h"

#include "core/Csv.h"
#include "core/LiveRows.h"
#include "core/MyProcKeys.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Query.h"
#include "platform/settings/WindowSettings.h"
#include "platform/settings/WriteRefusal.h"
#include "teaching/WeekGrid.h"


namespace kv::teaching {

namespace {
const QString kGroup = QStringLiteral("LekcijuPlans");
}

ExportOptions LoadExportOptions(const kv::settings::WindowSettings& read)
{
    ExportOptions o;
    // A missing value, and one that is no number, both come out as 0, which is CourseName for the
    // courses and "off" for the rest.
    const auto stored = [&](const char* key) { return read.value(kGroup + u'/' + QLatin1String(key), 0).toInt(); };
    const int courses = stored("StudijuKursi");
    // The stored number may lie outside the enum: 2 is kept as NoCourse, while 3 or -1 falls back
    // to CourseName.
    o.courses = courses >= 0 && courses <= 2 ? courses : ExportOptions::CourseName;
    o.programme = stored("StudijuProgramma") != 0;
    o.topics = stored("LekcijuTemas") != 0;
    o.notes = stored("Piezimes") != 0;
    o.teacher = stored("Pasniedzejs") != 0;
    return o;
}

// The counterpart of LoadExportOptions: a key renamed here must be renamed there too, or the saved
// choice is silently read as 0. The flags are written as 1 and 0 because loading tests for a
// number other than 0.
QVariantMap ExportOptionsValues(const ExportOptions& o)
{
    return {{kGroup + QStringLiteral("/StudijuKursi"), o.courses},
            {kGroup + QStringLiteral("/StudijuProgramma"), o.programme ? 1 : 0},
            {kGroup + QStringLiteral("/LekcijuTemas"), o.topics ? 1 : 0},
            {kGroup + QStringLiteral("/Piezimes"), o.notes ? 1 : 0},
            {kGroup + QStringLiteral("/Pasniedzejs"), o.teacher ? 1 : 0}};
}

QHash<int, ExportLesson> ReadExportLessons(kv::db::Transaction& tr, const QList<int>& keys)
{
    QHash<int, ExportLesson> out;
    if (keys.isEmpty())
        return out;
    const kv::core::KeySet lessons(tr, keys);
    // %1 becomes the join that limits the rows to the wanted keys, %2 the condition for live rows.
    // The LEFT JOINs keep a lesson whose programme, course, teacher or topic is missing; those
    // columns are then NULL and read as empty strings.
    const kv::db::RowSet rs = kv::db::Query::select(tr, QStringLiteral(
        "SELECT S.ISN, P.INOS AS STUDPROGRINOS, K.GNOS AS STUDKURSS, K.KODS AS STUDKURSS_KODS, T.VARDS, T.UZVARDS, "
        "M.GNOS AS TEMA, S.PIEZIMES FROM O_STUNDAS S %1 "
        "LEFT JOIN N_STUDPROGR P ON P.ISN = S.ISSTUDPROGR "
        "LEFT JOIN N_STUDKURSS K ON K.ISN = S.ISSTUDKURSS "
        "LEFT JOIN N_PASNIEDZEJS T ON T.ISN = S.ISPASNIEDZEJS "
        "LEFT JOIN N_TEMA M ON M.ISN = S.ISTEMA "
        "WHERE %2").arg(lessons.join(QStringLiteral("S.ISN")), kv::core::LiveSql(QStringLiteral("S"))));
    for (int r = 0; r < rs.size(); ++r) {
        auto v = [&](const char* c) { return rs.value(r, QString::fromLatin1(c)).toString(); };
        ExportLesson e;
        e.courseName = v("STUDKURSS");
        e.courseCode = v("STUDKURSS_KODS");
        e.programmeShort = v("STUDPROGRINOS");
        e.topic = v("TEMA");
        e.notes = v("PIEZIMES");
        const QString first = v("VARDS"), last = v("UZVARDS");
        // With both names missing the text must be truly empty: a lone blank would count as filled
        // in TimetableCsvLines and bring out a teacher line with nothing in it.
        e.teacherName = (first.isEmpty() && last.isEmpty()) ? QString() : first + u' ' + last;
        out.insert(rs.value(r, QStringLiteral("ISN")).toInt(), e);
    }
    return out;
}

QStringList TimetableCsvLines(const WeekGrid& grid, const ExportOptions& o, const QHash<int, ExportLesson>& lessons)
{
    QStringList out;
    const bool mainLine = o.courses != ExportOptions::NoCourse;
    if (grid.rows.isEmpty())
        return out;
    // row 0 is the first day's heading and holds the column headings
    if (mainLine) {
        QString m = kv::core::CsvQuoted(grid.rows.first().text) + u';';
        for (const GridColumn& c : grid.columns)
            m += kv::core::CsvQuoted(c.heading) + u';';
        out << m;
    }
    // Slot rows are compared with the weekday of the row before. Starting from 0, which must not
    // be a weekday of the grid, puts a ";" line before the first slot row as well.
    int lastWeekday = 0;
    for (int r = 1; r < grid.rows.size(); ++r) {
        const GridRow& row = grid.rows.at(r);
        if (row.weekday != lastWeekday) {
            out << QStringLiteral(";");
            lastWeekday = row.weekday;
        }
        QString m = kv::core::CsvQuoted(row.text) + u';';
        // The extra lines start with an empty field below the row's time label, so their cells
        // stand in the same columns as those of the main line.
        QString p = QStringLiteral(";"), t = p, n = p, l = p;
        bool hasP = false, hasT = false, hasN = false, hasL = false;
        for (int c = 0; c < grid.columns.size(); ++c) {
            QStringList courses, programmes, topics, notes, teachers;
            bool any = false;
            for (int i : grid.cellLessons(r, c)) {
                const auto it = lessons.constFind(grid.lessons.at(i).isn);
                // A lesson of the grid that isn't in the map, for instance one no longer live,
                // counts as a lesson with empty texts, so the cell keeps its place.
                const ExportLesson e = it == lessons.constEnd() ? ExportLesson{} : *it;
                any = true;
                courses << (o.courses == ExportOptions::CourseCode ? e.courseCode : e.courseName);
                programmes << e.programmeShort;
                topics << e.topic;
                notes << e.notes;
                teachers << e.teacherName;
            }
            // Joins one value per lesson, empty ones included, so the position shows which lesson
            // a value belongs to: topics "A" and "" give "A/". Two empty topics give "/", but the
            // flag is raised only by a value that isn't empty, so the slash alone doesn't bring
            // the line out.
            auto field = [](const QStringList& values, bool* flag) {
                bool filled = false;
                for (const QString& v : values)
                    filled = filled || !v.isEmpty();
                *flag = *flag || filled;
                return kv::core::CsvQuoted(values.join(u'/')) + u';';
            };
            // A cell without lessons still adds its separator to all five lines; leaving one out
            // would shift the later columns to the left.
            if (!any) {
                m += u';';
                p += u';';
                t += u';';
                n += u';';
                l += u';';
                continue;
            }
            // The main line is written for every slot row, even an empty one, so it has no use for
            // the flag.
            bool ignored = false;
            m += field(courses, &ignored);
            p += field(programmes, &hasP);
            t += field(topics, &hasT);
            n += field(notes, &hasN);
            l += field(teachers, &hasL);
        }
        if (mainLine)
            out << m;
        if (o.programme && hasP)
            out << p;
        if (o.topics && hasT)
            out << t;
        if (o.notes && hasN)
            out << n;
        if (o.teacher && hasL)
            out << l;
    }
    return out;
}

std::optional<QString> WriteTimetableCsv(const QString& path, const QStringList& lines)
{
    // The whole content is put together in memory first and handed over in one call.
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += kv::cp1257::encode(line) + "\r\n";
    // the lessons name their groups' students and teachers: owner-only
    return kv::settings::privateFileNotWritten(path, bytes);
}

} // namespace kv::teaching
