/*
 * Carries a lesson between its O_STUNDAS row, the Lesson struct and the Record the editor works
 * on, and holds the rules for saving, deleting and copying lessons. LessonEditorSpec ties these
 * together: a preset Lesson becomes start values through LessonRecord, and the checks turn the
 * record back with LessonOf before applying the rules. Clashes stay outside those checks, because
 * they end in a question to the user and not in a refusal. Deleting only marks a row, so clash
 * search, deletion and week copying all add the same live-row condition. In the records a key of 1
 * or below means nothing chosen and is stored as NULL.
 */
#include "teaching/Lessons.h"

#include "core/LiveRows.h"
#include "core/MyProcUnavailable.h"
#include "core/OperationLog.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "teaching/LessonTime.h"
#include "teaching/WeekGrid.h"

namespace kv::teaching {

namespace {

using kv::db::Query;

const QString kTable = QStringLiteral("O_STUNDAS");
const QString kLive = kv::core::LiveSql();

QVariant orNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// A topic is optional: key 1 or below is stored as NULL, and LoadLesson and LessonOf read that
// back as 1.
QVariant topicValue(int topic)
{
    return topic > 1 ? QVariant(topic) : QVariant();
}

// Times are compared as minutes, and lessons that merely touch do not overlap: 8.30-10.05 is 510
// to 605 and 10.05-11.40 is 605 to 700, and 605 < 605 fails. The test for equal starts catches a
// lesson whose end is not after its start: 8.30-8.30 against 8.30-10.05 fails the second test (510
// < 510) but still counts.
bool overlaps(double from1, double to1, double from2, double to2)
{
    const int a1 = MinutesOf(from1), b1 = MinutesOf(to1), a2 = MinutesOf(from2), b2 = MinutesOf(to2);
    return a1 == a2 || (a1 < b2 && a2 < b1);
}

} // namespace

// Reads the row whatever its DZESTS mark, so a deleted lesson loads as well. Nothing is returned
// when no row has the key.
std::optional<Lesson> LoadLesson(kv::db::Transaction& tr, int isn)
{
    const kv::db::RowSet rs = Query::select(tr, QStringLiteral(
        "SELECT ISN, ISSTUDPROGR, KURSS, GRUPA, APAKSGRUPA, ISSTUDKURSS, ISTEMA, ISPASNIEDZEJS, ISTELPA, DATUMS, "
        "LAIKS_NO, LAIKS_LIDZ, PIEZIMES FROM O_STUNDAS WHERE ISN = :ISN"),
        {{QStringLiteral("ISN"), isn}});
    if (rs.isEmpty())
        return std::nullopt;
    auto v = [&](const char* c) { return rs.value(0, QString::fromLatin1(c)); };
    Lesson l;
    l.isn = v("ISN").toInt();
    l.programme = v("ISSTUDPROGR").toInt();
    l.courseYear = v("KURSS").toInt();
    l.group = v("GRUPA").toString();
    l.subgroup = v("APAKSGRUPA").toString();
    l.studyCourse = v("ISSTUDKURSS").toInt();
    l.topic = v("ISTEMA").isValid() ? v("ISTEMA").toInt() : 1;
    l.teacher = v("ISPASNIEDZEJS").toInt();
    l.room = v("ISTELPA").toInt();
    l.date = v("DATUMS").toDate();
    l.from = v("LAIKS_NO").toDouble();
    l.to = v("LAIKS_LIDZ").toDouble();
    l.notes = v("PIEZIMES").toString();
    return l;
}

// Returns the first missing field only, in the order of the tests. The checks in LessonEditorSpec
// rely on this and match on the field names given here, so a name changed here must change there
// too.
std::optional<LessonRefusal> CheckRequiredFields(const Lesson& l)
{
    // A time not chosen is 0, as NewLessonFromGrid leaves it on a day heading and as LessonOf
    // reads a NULL.
    if (MinutesOf(l.from) <= 0 || MinutesOf(l.to) <= 0)
        return LessonRefusal{QStringLiteral("Nav izvēlēts nodarbību laiks !!!"), QStringLiteral("shLaiks")};
    if (l.programme <= 1)
        return LessonRefusal{QStringLiteral("Nav izvēlēta studiju programma !!!"), QStringLiteral("ISSTUDPROGR")};
    if (l.courseYear <= 0)
        return LessonRefusal{QStringLiteral("Nav izvēlēts kurss !!!"), QStringLiteral("KURSS")};
    if (l.group.trimmed().isEmpty())
        return LessonRefusal{QStringLiteral("Nav izvēlēta grupa !!!"), QStringLiteral("GRUPA")};
    if (l.studyCourse <= 1)
        return LessonRefusal{QStringLiteral("Nav izvēlēts studiju kurss !!!"), QStringLiteral("ISSTUDKURSS")};
    if (l.teacher <= 1)
        return LessonRefusal{QStringLiteral("Nav izvēlēts pasniedzējs !!!"), QStringLiteral("ISPASNIEDZEJS")};
    if (l.room <= 1)
        return LessonRefusal{QStringLiteral("Nav izvēlēta telpa !!!"), QStringLiteral("ISTELPA")};
    if (!l.date.isValid())
        return LessonRefusal{QStringLiteral("Nav ievadīts datums !!!"), QStringLiteral("shDatums")};
    return std::nullopt;
}

// The lookup is asked about the lesson's date and start time; the end is not passed. An answer
// other than the two blocked kinds counts as available.
std::optional<LessonRefusal> CheckTeacherAvailable(kv::db::Transaction& tr, const Lesson& l)
{
    switch (kv::core::LecturerUnavailable(tr, l.teacher, l.date, l.from)) {
    case kv::core::BlockedOnDate:
        return LessonRefusal{QStringLiteral("Pasniedzējs šajā laikā nelasa (aizņemts datums) !!!"),
                             QStringLiteral("ISPASNIEDZEJS")};
    case kv::core::BlockedOnWeekday:
        return LessonRefusal{QStringLiteral("Pasniedzējs šajā laikā nelasa (aizņemta nedēļas diena) !!!"),
                             QStringLiteral("ISPASNIEDZEJS")};
    default:
        return std::nullopt;
    }
}

// Reads the live lessons of the day and tests the times here, since h.mm numbers must be compared
// as minutes. Several overlapping lessons still give each kind at most once, in the order teacher,
// room, group. The lesson's own row is left out by ISN, so saving a changed lesson does not clash
// with itself.
QList<ClashKind> FindClashes(kv::db::Transaction& tr, const Lesson& l)
{
    const kv::db::RowSet rs = Query::select(tr, QStringLiteral(
        "SELECT ISN, ISPASNIEDZEJS, ISTELPA, ISSTUDPROGR, KURSS, GRUPA, LAIKS_NO, LAIKS_LIDZ FROM O_STUNDAS "
        "WHERE DATUMS = :DATUMS AND ISN <> :ISN AND ") + kLive,
        {{QStringLiteral("DATUMS"), l.date}, {QStringLiteral("ISN"), l.isn}});
    bool teacher = false, room = false, group = false;
    for (int i = 0; i < rs.size(); ++i) {
        auto v = [&](const char* c) { return rs.value(i, QString::fromLatin1(c)); };
        if (!overlaps(l.from, l.to, v("LAIKS_NO").toDouble(), v("LAIKS_LIDZ").toDouble()))
            continue;
        teacher = teacher || v("ISPASNIEDZEJS").toInt() == l.teacher;
        room = room || v("ISTELPA").toInt() == l.room;
        // The group name counts only together with programme and course year, as the same name may
        // occur in another programme. The subgroup is not compared, so two subgroups of one group
        // taught at the same time raise the question.
        group = group || (v("ISSTUDPROGR").toInt() == l.programme && v("KURSS").toInt() == l.courseYear
                          && v("GRUPA").toString() == l.group);
    }
    QList<ClashKind> out;
    if (teacher)
        out << ClashKind::Teacher;
    if (room)
        out << ClashKind::Room;
    if (group)
        out << ClashKind::Group;
    return out;
}

QString ClashQuestion(ClashKind kind)
{
    switch (kind) {
    case ClashKind::Teacher:
        return QStringLiteral("Šim pasniedzējam šis laiks jau ir aizņemts.\n Vai tiešām vēlaties saglabāt ?");
    case ClashKind::Room:
        return QStringLiteral("Šī telpa šajā laikā jau ir aizņemta.\n Vai tiešām vēlaties saglabāt ?");
    case ClashKind::Group:
        return QStringLiteral(
            "Šai studentu grupai jau ir piereģistrēta cita nodarbība šajā laikā.\n Vai tiešām vēlaties saglabāt ?");
    }
    return {};
}

QString LessonLogNumber(const Lesson& l)
{
    return l.date.toString(QStringLiteral("dd.MM.yyyy")) + u' ' + SlotText(l.from, l.to);
}

namespace tables {

// Static, because LessonEditorSpec keeps the address of this definition beyond the call.
const kv::core::TableDef& O_STUNDAS()
{
    static const kv::core::TableDef t = kv::core::DescribeTable(QStringLiteral("O_STUNDAS"), {
        {QStringLiteral("ISSTUDPROGR")}, {QStringLiteral("KURSS")},         {QStringLiteral("GRUPA"), 30},
        {QStringLiteral("APAKSGRUPA"), 30}, {QStringLiteral("ISSTUDKURSS")}, {QStringLiteral("ISTEMA")},
        {QStringLiteral("ISPASNIEDZEJS")}, {QStringLiteral("ISTELPA")},     {QStringLiteral("DATUMS")},
        {QStringLiteral("LAIKS_NO")},    {QStringLiteral("LAIKS_LIDZ")},    {QStringLiteral("PIEZIMES")},
        {QStringLiteral("DZESTS")},
    });
    return t;
}

} // namespace tables

namespace {

QVariant keyOrNull(int key)
{
    return key > 1 ? QVariant(key) : QVariant();
}

// Counterpart of keyOrNull: NULL, 0 and 1 all come back as 1. A key of 0 therefore turns into 1 on
// its way through a record, which the required-field tests treat alike.
int keyOf(const QVariant& v)
{
    return v.isValid() && !v.isNull() && v.toInt() > 1 ? v.toInt() : 1;
}

} // namespace

// Fills neither ISN nor DZESTS; the start values of a new lesson add DZESTS themselves. Whatever
// is not chosen becomes an empty value, so the database gets NULL and not 0 or an empty text.
kv::core::Record LessonRecord(const Lesson& l)
{
    kv::core::Record r;
    r.insert(QStringLiteral("ISSTUDPROGR"), keyOrNull(l.programme));
    r.insert(QStringLiteral("KURSS"), l.courseYear > 0 ? QVariant(l.courseYear) : QVariant());
    r.insert(QStringLiteral("GRUPA"), orNull(l.group.trimmed()));
    r.insert(QStringLiteral("APAKSGRUPA"), orNull(l.subgroup));
    r.insert(QStringLiteral("ISSTUDKURSS"), keyOrNull(l.studyCourse));
    r.insert(QStringLiteral("ISTEMA"), topicValue(l.topic));
    r.insert(QStringLiteral("ISPASNIEDZEJS"), keyOrNull(l.teacher));
    r.insert(QStringLiteral("ISTELPA"), keyOrNull(l.room));
    r.insert(QStringLiteral("DATUMS"), l.date.isValid() ? QVariant(l.date) : QVariant());
    // Minutes decide whether there is a time, but the hour number itself is stored: 8.30 stays
    // 8.30 and does not become 510.
    r.insert(QStringLiteral("LAIKS_NO"), MinutesOf(l.from) > 0 ? QVariant(l.from) : QVariant());
    r.insert(QStringLiteral("LAIKS_LIDZ"), MinutesOf(l.to) > 0 ? QVariant(l.to) : QVariant());
    r.insert(QStringLiteral("PIEZIMES"), orNull(l.notes));
    return r;
}

// Reverses LessonRecord, so a field added to one must be added to the other, or the checks and the
// log would not see it.
Lesson LessonOf(const kv::core::Record& r)
{
    auto v = [&](const char* c) { return r.value(QString::fromLatin1(c)); };
    Lesson l;
    l.isn = v("ISN").toInt();
    l.programme = keyOf(v("ISSTUDPROGR"));
    l.courseYear = v("KURSS").toInt();
    l.group = v("GRUPA").toString().trimmed();
    l.subgroup = v("APAKSGRUPA").toString();
    l.studyCourse = keyOf(v("ISSTUDKURSS"));
    l.topic = keyOf(v("ISTEMA"));
    l.teacher = keyOf(v("ISPASNIEDZEJS"));
    l.room = keyOf(v("ISTELPA"));
    l.date = v("DATUMS").toDate();
    l.from = v("LAIKS_NO").toDouble();
    l.to = v("LAIKS_LIDZ").toDouble();
    l.notes = v("PIEZIMES").toString();
    return l;
}

// An empty list means there is no clash to ask about.
QStringList ClashQuestions(kv::db::Transaction& tr, const Lesson& lesson)
{
    QStringList out;
    for (ClashKind kind : FindClashes(tr, lesson))
        out << ClashQuestion(kind);
    return out;
}

kv::ui::EditorSpec LessonEditorSpec(std::function<Lesson()> preset)
{
    kv::ui::EditorSpec s{&tables::O_STUNDAS()};
    // The preset is captured by value and called when the start values are filled, not when the
    // spec is built, so it can reflect the grid position of that moment.
    s.startValues = [preset](kv::core::Record& r) {
        Lesson start = preset ? preset() : Lesson{};
        if (!start.date.isValid())
            start.date = kv::clock::today();
        const kv::core::Record values = LessonRecord(start);
        // Copied field by field, so that other values already in the record stay.
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            r[it.key()] = it.value();
        r[QStringLiteral("DZESTS")] = 0;
    };
    // the required fields in the editor's order, each sending the user to its control
    for (const char* field : {"shLaiks", "ISSTUDPROGR", "KURSS", "GRUPA", "ISSTUDKURSS", "ISPASNIEDZEJS", "ISTELPA", "shDatums"}) {
        const QString name = QString::fromLatin1(field);
        // Each check runs the whole required-field test but reports only when the first missing
        // field is its own. With programme and room both missing, the ISSTUDPROGR check fires and
        // the ISTELPA check keeps quiet until a programme is chosen. The message is read without a
        // test of its own, so it may be asked for only after the check has fired on the same
        // record.
        s.checks << kv::ui::FieldCheck{name, {},
                                       [name](const kv::core::Record& r) {
                                           const auto refusal = CheckRequiredFields(LessonOf(r));
                                           return refusal && refusal->field == name;
                                       },
                                       [](const kv::core::Record& r) { return CheckRequiredFields(LessonOf(r))->message; }};
    }
    // the teacher's blocked times, read as they stand now
    s.checks << kv::ui::FieldCheck{QStringLiteral("ISPASNIEDZEJS"), {},
                                   [](const kv::core::Record& r) {
                                       // A check receives only the record, so the lookup runs in
                                       // the session's transaction.
                                       return CheckTeacherAvailable(kv::core::sessionTransaction(), LessonOf(r)).has_value();
                                   },
                                   [](const kv::core::Record& r) {
                                       return CheckTeacherAvailable(kv::core::sessionTransaction(), LessonOf(r))->message;
                                   }};
    // a lesson another workstation deleted meanwhile is not brought back by a change
    s.verify = [](kv::db::Transaction& tr, const kv::core::Record& r, const kv::core::Record& loaded) -> kv::ui::Refusal {
        // An empty loaded record means a new lesson, which has no stored row to look up.
        if (loaded.isEmpty())
            return {};
        // The mark is read from the database again, because the loaded record shows only the state
        // at opening.
        const QVariant deleted = Query::scalar(tr, QStringLiteral("SELECT DZESTS FROM O_STUNDAS WHERE ISN = :ISN"),
                                               {{QStringLiteral("ISN"), r.value(QStringLiteral("ISN"))}});
        if (kv::core::IsLiveMark(deleted))
            return {};
        return {QStringLiteral("Šo nodarbību pa to laiku ir dzēsis cits lietotājs; izmaiņas nav saglabātas !!!"),
                QStringLiteral("shDatums")};
    };
    s.logNumber = [](const kv::core::Record& r) { return LessonLogNumber(LessonOf(r)); };
    return s;
}

// Marks the row as deleted and logs it. The live condition makes a second deletion change no row:
// it returns false, writes no log entry and leaves the first deletion's user and time in place.
bool DeleteLesson(kv::db::Transaction& tr, int isn)
{
    const qint64 n = Query::execute(tr,
        QStringLiteral("UPDATE O_STUNDAS SET DZESTS = 1, ISUSER_EDIT = :U, IEVDAT_EDIT = :T WHERE ISN = :ISN AND ") + kLive,
        {{QStringLiteral("ISN"), isn},
         {QStringLiteral("U"), kv::core::MainFormDati().UserIsn},
         {QStringLiteral("T"), kv::clock::now()}});
    if (n == 0)
        return false;
    // The row still exists after the update, so its date can be read for the log entry.
    const QDate date = Query::scalar(tr, QStringLiteral("SELECT DATUMS FROM O_STUNDAS WHERE ISN = :ISN"),
                                     {{QStringLiteral("ISN"), isn}}).toDate();
    kv::core::WriteOperationLog(tr, QStringLiteral("D"), date.toString(QStringLiteral("dd.MM.yyyy")), kTable,
                                QDateTime(date, QTime(0, 0)), isn);
    return true;
}

// Copies the live lessons of one week into the other weeks of the list, keeping weekday and time.
// A source index out of range, or a source week without lessons, gives an empty result.
CopyWeekResult CopyWeek(kv::db::Transaction& tr, const QList<Week>& weeks, int source)
{
    CopyWeekResult result;
    if (source < 0 || source >= weeks.size())
        return result;
    const Week& from = weeks.at(source);
    // ISTEMA and PIEZIMES are not read, so the copies start without topic and notes.
    const kv::db::RowSet src = Query::select(tr, QStringLiteral(
        "SELECT ISSTUDPROGR, ISSTUDKURSS, ISPASNIEDZEJS, ISTELPA, DATUMS, LAIKS_NO, LAIKS_LIDZ, KURSS, GRUPA, APAKSGRUPA "
        "FROM O_STUNDAS WHERE DATUMS BETWEEN :NO AND :LIDZ AND ") + kLive + QStringLiteral(" ORDER BY DATUMS, LAIKS_NO, ISN"),
        {{QStringLiteral("NO"), from.first}, {QStringLiteral("LIDZ"), from.last}});
    if (src.isEmpty())
        return result;
    Query insert(tr, QStringLiteral(
        "INSERT INTO O_STUNDAS (ISSTUDPROGR, ISSTUDKURSS, ISPASNIEDZEJS, ISTELPA, DATUMS, LAIKS_NO, LAIKS_LIDZ, KURSS, "
        "GRUPA, APAKSGRUPA, DZESTS, ISUSER_NEW, IEVDAT_NEW, ISUSER_EDIT, IEVDAT_EDIT) "
        "VALUES (:ISSTUDPROGR, :ISSTUDKURSS, :ISPASNIEDZEJS, :ISTELPA, :DATUMS, :LAIKS_NO, :LAIKS_LIDZ, :KURSS, "
        ":GRUPA, :APAKSGRUPA, 0, :U, :T, :U, :T)"));
    const int user = kv::core::MainFormDati().UserIsn;
    // Taken once, so all rows of one run carry the same time.
    const QDateTime now = kv::clock::now();
    for (int w = 0; w < weeks.size(); ++w) {
        if (w == source)
            continue;
        const Week& target = weeks.at(w);
        // One live lesson is enough to skip the whole week, so a repeated run does not double the
        // weeks it has filled. Deleted lessons do not hold a week back.
        const QVariant taken = Query::scalar(tr,
            QStringLiteral("SELECT FIRST 1 ISN FROM O_STUNDAS WHERE DATUMS BETWEEN :NO AND :LIDZ AND ") + kLive,
            {{QStringLiteral("NO"), target.first}, {QStringLiteral("LIDZ"), target.last}});
        if (taken.isValid()) {
            // Weeks are reported counting from 1: index 2 appears as 3.
            result.skippedWeeks << w + 1;
            continue;
        }
        // The Monday may lie before the week's first day. A week starting on Thursday (day 4) goes
        // back 3 days; a Wednesday lesson (day 3) then lands on Monday plus 2, before the week
        // starts, and is left out and counted below.
        const QDate monday = target.first.addDays(1 - target.first.dayOfWeek());
        int copied = 0;
        for (int i = 0; i < src.size(); ++i) {
            const QDate day = monday.addDays(src.value(i, QStringLiteral("DATUMS")).toDate().dayOfWeek() - 1);
            if (!target.contains(day)) {
                ++result.lessonsLeftOut;
                continue;
            }
            // The one prepared statement serves all copies, so the previous row's values are
            // cleared before the next are bound.
            insert.clearBindings();
            for (const char* c : {"ISSTUDPROGR", "ISSTUDKURSS", "ISPASNIEDZEJS", "ISTELPA", "LAIKS_NO", "LAIKS_LIDZ",
                                  "KURSS", "GRUPA", "APAKSGRUPA"})
                insert.bind(QString::fromLatin1(c), src.value(i, QString::fromLatin1(c)));
            insert.bind(QStringLiteral("DATUMS"), day).bind(QStringLiteral("U"), user).bind(QStringLiteral("T"), now);
            insert.exec();
            ++copied;
        }
        result.lessonsCopied += copied;
        // A week whose lessons all fell outside its days is not counted as filled.
        if (copied > 0)
            ++result.weeksFilled;
    }
    return result;
}

// Builds the start of a new lesson in layers: the previous lesson first, then date and time from
// the row, the group's data from the column, and course, teacher and room from the cell. An index
// out of range skips its layer and leaves the previous values. The subgroup comes from the
// previous lesson in every case.
Lesson NewLessonFromGrid(const WeekGrid& grid, int row, int column, int cellLesson, Lesson previous)
{
    Lesson l = std::move(previous);
    // Key 0 marks it as not saved yet; topic and notes belong to the single lesson and are not
    // carried over.
    l.isn = 0;
    l.topic = 1;
    l.notes.clear();
    if (row >= 0 && row < grid.rows.size()) {
        const GridRow& r = grid.rows.at(row);
        l.date = r.date;
        // A day heading gives a date but no slot. Setting 0 drops the previous lesson's time, so
        // the required-field check asks for one.
        l.from = r.dayHeading ? 0 : r.from;
        l.to = r.dayHeading ? 0 : r.to;
    }
    // The column's first lesson stands for its programme, course year and group; a negative index
    // means there is none to take them from.
    if (column >= 0 && column < grid.columns.size() && grid.columns.at(column).firstLesson >= 0) {
        const WeekLesson& first = grid.lessons.at(grid.columns.at(column).firstLesson);
        l.programme = first.programme;
        l.courseYear = first.courseYear;
        l.group = first.group;
    }
    if (cellLesson >= 0 && cellLesson < grid.lessons.size()) {
        const WeekLesson& cell = grid.lessons.at(cellLesson);
        l.studyCourse = cell.studyCourse;
        l.teacher = cell.teacher;
        l.room = cell.room;
    }
    return l;
}

} // namespace kv::teaching
