// Timing of the grade CSV import against the raw statements of its lines in
// the same run: per line the look-ups of the student, the course and the
// teacher by code, the semester's row, the duplicate test, the grade's
// INSERT … RETURNING and the operation-log row, each prepared once, in one
// transaction. The import and the raw statements take turns (each run starts
// from the same database: what a run stored is deleted after it), best of
// several.
// Run by hand: kolvara_grade_bench [--grades N] [--students N] [--runs N]

#include "CollegeGenerator.h"

#include "core/Session.h"
#include "core/ui/Progress.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "teaching/GradeImport.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>

namespace {

using kv::db::Query;

// gradeLines() writes teacher codes T0-00000 to T39-00000 into the lines, and main() inserts
// teachers under the same codes. Both go by this constant; if they differed, some lines would name
// a teacher the look-up can't find.
constexpr int kTeachers = 40;

// Marks for courses the generated grades leave free (the generator grades the
// first twelve courses of each programme), one a line, students in turn.
QStringList gradeLines(int count)
{
    auto& tr = kv::core::sessionTransaction();
    // The inner join leaves out students without a programme, and the fixed order gives the same
    // lines for the same database.
    const kv::db::RowSet students = Query::select(tr, QStringLiteral(
        "SELECT s.PERS_KODS, p.ISN FROM N_STUDENTS s JOIN N_STUDPROGR p ON p.ISN = s.ISSTUDPROGR "
        "WHERE s.ISN > 1 ORDER BY s.ISN"));
    const kv::db::RowSet courses = Query::select(tr, QStringLiteral(
        "SELECT KODS, ISSTUDPROGR, ISSEMESTRIS FROM N_STUDKURSS WHERE ISN >= 5000 ORDER BY ISN"));
    // Programme key to positions in courses.rows, not to course keys. The positions follow the
    // select's ISN order, so entry 12 of a list is the programme's thirteenth course.
    QHash<int, QList<int>> byProgramme;
    for (int i = 0; i < courses.size(); ++i)
        byProgramme[courses.rows[i].value(1).toInt()] << i;
    QStringList lines;
    for (int n = 0; n < count; ++n) {
        // n / students.size() counts the finished rounds, so a student's next line moves on one
        // course. With 5 students, line n = 7 goes to student 2 in round 1 and takes entry 13 of
        // the programme's list, if that has 14 courses or more.
        const int s = n % students.size();
        // value() returns a copy; binding it to a const reference keeps that copy alive to the end
        // of the loop pass.
        const QList<int>& own = byProgramme.value(students.rows[s].value(1).toInt());
        // course 13 onwards of the programme: no grade row yet
        const int c = own.value(12 + (n / students.size()) % std::max<qsizetype>(1, own.size() - 12));
        // rawStatements() splits the line by this field order. Days run from 10 to 27, so they
        // have the two digits that dd asks for. Line n = 25 gets teacher T25-00000, the date
        // 17.01.2025, mark 8 and 1 as the sixth field.
        lines << QStringLiteral("%1;%2;T%3-00000;%4.01.2025;%5;%6;%7;2024/2025")
                     .arg(students.rows[s].value(0).toString(), courses.rows[c].value(0).toString())
                     .arg(n % kTeachers)
                     .arg(10 + n % 18)
                     .arg(4 + n % 7)
                     .arg(n % 3)
                     .arg(courses.rows[c].value(2).toInt());
    }
    return lines;
}

// What a run stored goes, so the next run starts from the same rows.
void removeImported(int firstKey)
{
    kv::db::UnitOfWork unit(kv::core::sessionConnection());
    // The log loses all its O_ATZIMES rows, while the grades are cut by key: those below firstKey
    // stay.
    Query::execute(unit.transaction(), QStringLiteral("DELETE FROM O_OPERACIJAS WHERE BAZE = 'O_ATZIMES'"));
    Query::execute(unit.transaction(), QStringLiteral("DELETE FROM O_ATZIMES WHERE ISN >= :K"), {{QStringLiteral("K"), firstKey}});
    // Committed before the counts, so that they meet the rows as deleted. main() calls this
    // function outside the timed parts, so neither the deletes nor the scans count for either way.
    unit.commit();
    // the engine collects the deleted versions while they are read
    Query::scalar(kv::core::sessionTransaction(), QStringLiteral("SELECT COUNT(*) FROM O_ATZIMES"));
    Query::scalar(kv::core::sessionTransaction(), QStringLiteral("SELECT COUNT(*) FROM O_OPERACIJAS"));
}

// The same lines through the same statements, each prepared once.
int rawStatements(const QStringList& lines)
{
    kv::db::UnitOfWork unit(kv::core::sessionConnection());
    auto& tr = unit.transaction();
    Query student(tr, QStringLiteral("SELECT ISN FROM N_STUDENTS WHERE PERS_KODS = :KODS"));
    Query course(tr, QStringLiteral("SELECT ISN FROM N_STUDKURSS WHERE KODS = :KODS ROWS 1"));
    Query teacher(tr, QStringLiteral("SELECT ISN FROM N_PASNIEDZEJS WHERE PERS_KODS = :KODS ROWS 1"));
    // COUNT(*) gives a row even for an unknown semester, so the 0 then comes from the count, not
    // from a missing row.
    Query semester(tr, QStringLiteral("SELECT COUNT(*) FROM N_SEMESTRI WHERE ISN = :ISN"));
    Query duplicate(tr, QStringLiteral("SELECT COUNT(*) FROM O_ATZIMES WHERE ISSTUDENTS = :S AND ISSTUDKURSS = :K "
                                       "AND ISSEMESTRIS = :SEM"));
    // RETURNING hands back the new grade's key, which the log row keeps in ISN_BAZE, without a
    // further select.
    Query insert(tr, QStringLiteral(
        "INSERT INTO O_ATZIMES (ISSTUDENTS, ISSTUDKURSS, ISPASNIEDZEJS, DATUMS, ATZIME, VEIDS, ISSEMESTRIS, MAC_GADS, "
        "ISUSER_NEW, IEVDAT_NEW) VALUES (:S, :K, :T, :D, :A, :V, :SEM, :G, 1, :NOW) RETURNING ISN"));
    // :D stands twice here; the one bind below serves both IEVDAT and DATUMS.
    Query log(tr, QStringLiteral(
        "INSERT INTO O_OPERACIJAS (TAUSTINS, ISUSER, IEVDAT, IEVLAIKS, DATUMS, NUMURS, BAZE, ISN_BAZE, PIEZIMES) "
        "VALUES ('J', 1, :D, :T, :D, '', 'O_ATZIMES', :K, 'No CSV')"));
    // Runs a look-up with one parameter and gives its first column as a number. No row gives 0,
    // which the loop takes as not found, so real keys must be above 0.
    auto key = [](Query& q, const char* name, const QVariant& value) {
        q.bind(QString::fromLatin1(name), value);
        q.exec();
        return q.next() ? q.value(0).toInt() : 0;
    };
    // Taken once, so all rows of a run carry the same time and the loop doesn't pay for reading
    // the clock.
    const QDateTime now = QDateTime::currentDateTime();
    int stored = 0;
    for (const QString& l : lines) {
        const QStringList f = l.split(u';');
        const int s = key(student, "KODS", f[0]);
        const int k = key(course, "KODS", f[1]);
        const int t = key(teacher, "KODS", f[2]);
        const int sem = f[6].toInt();
        // The semester is looked up only when the three codes were found, as || stops at the first
        // true test. A skipped line isn't counted in stored, so main() notices it.
        if (s <= 0 || k <= 0 || t <= 0 || key(semester, "ISN", sem) == 0)
            continue;
        // The test runs in the transaction that inserts, so it also sees grades stored by earlier
        // lines of the same run.
        duplicate.bind(QStringLiteral("S"), s).bind(QStringLiteral("K"), k).bind(QStringLiteral("SEM"), sem);
        duplicate.exec();
        if (duplicate.next() && duplicate.value(0).toInt() > 0)
            continue;
        insert.bind(QStringLiteral("S"), s)
            .bind(QStringLiteral("K"), k)
            .bind(QStringLiteral("T"), t)
            .bind(QStringLiteral("D"), QDate::fromString(f[3], QStringLiteral("dd.MM.yyyy")))
            .bind(QStringLiteral("A"), f[4].toInt())
            .bind(QStringLiteral("V"), f[5].toInt())
            .bind(QStringLiteral("SEM"), sem)
            .bind(QStringLiteral("G"), f[7])
            .bind(QStringLiteral("NOW"), now);
        insert.exec();
        // The returned key has to be fetched before value(0) is read for the log row.
        insert.next();
        log.bind(QStringLiteral("D"), now.date())
            .bind(QStringLiteral("T"), now.time().toString(QStringLiteral("HH:mm:ss")))
            .bind(QStringLiteral("K"), insert.value(0).toInt());
        log.exec();
        ++stored;
    }
    // The commit is inside the timed call, so its cost belongs to the raw time.
    unit.commit();
    return stored;
}

} // namespace

// Writes the lines to a CSV file once and gives both ways the same lines. It ends with 1 on a
// database error or when either way stores a number of lines other than count, since times for
// unequal work would make the ratio meaningless.
int main(int argc, char** argv)
{
    // Set before the application object is built, as Qt picks its platform plugin there; the run
    // then needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"grades", "Lines of the grade file.", "n", "10000"});
    cli.addOption({"students", "Students of the generated college.", "n", "12000"});
    cli.addOption({"runs", "Runs of the import and of the raw statements, taking turns.", "n", "3"});
    cli.process(app);
    const int count = cli.value("grades").toInt();
    // At least one run, or path and raw would keep their starting value of 1e100 and be printed as
    // times.
    const int runs = std::max(1, cli.value("runs").toInt());

    kv::bench::BenchFolder dir;
    try {
        kv::bench::OpenNewCollegeDatabase(dir.filePath(QStringLiteral("college.fdb")));
        auto& s = kv::core::MainFormDati();
        kv::bench::CollegeSize size;
        size.students = cli.value("students").toInt();
        const kv::bench::College college = kv::bench::GenerateCollege(size);
        {
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            for (int t = 0; t < kTeachers; ++t)
                Query::execute(unit.transaction(), QStringLiteral(
                    "INSERT INTO N_PASNIEDZEJS (VARDS, UZVARDS, PERS_KODS) VALUES ('Docents', :U, :K)"),
                    {{QStringLiteral("U"), QStringLiteral("Nr%1").arg(t)}, {QStringLiteral("K"), QStringLiteral("T%1-00000").arg(t)}});
            unit.commit();
        }
        // Taken after the generator and before the first import, so it divides the generated
        // grades from the imported ones.
        const int firstKey = Query::scalar(kv::core::sessionTransaction(),
                                           QStringLiteral("SELECT MAX(ISN) + 1 FROM O_ATZIMES")).toInt();
        const QStringList lines = gradeLines(count);
        const QString file = dir.filePath(QStringLiteral("atzimes.csv"));
        {
            // The block closes the file before the import opens it, so no line is left in the
            // write buffer.
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(kv::cp1257::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        }
        std::printf("college: %d students, %d grade rows; %d lines to import\n", college.students, college.grades, count);
        double path = 1e100, raw = 1e100;
        for (int run = 1; run <= runs; ++run) {
            kv::ui::NullProgress progress;
            kv::ui::ImportReport report;
            const double p = kv::bench::Seconds([&] { report = kv::teaching::ImportGradeFile(file, progress); });
            if (report.imported != count || !report.refused.isEmpty()) {
                std::fprintf(stderr, "import took %d of %d lines:\n%s\n", report.imported, count,
                             qUtf8Printable(kv::ui::ImportReportText(report, kv::teaching::GradeImportWording()).left(2000)));
                return 1;
            }
            // Without this the raw statements' duplicate test would find the imported grades and
            // skip the lines.
            removeImported(firstKey);
            int stored = 0;
            const double r = kv::bench::Seconds([&] { stored = rawStatements(lines); });
            removeImported(firstKey);
            if (stored != count) {
                std::fprintf(stderr, "the raw statements stored %d of %d lines\n", stored, count);
                return 1;
            }
            std::printf("run %d: grade CSV import %8.3f s (%6.0f lines/s)   raw statements %8.3f s   ratio %5.2f\n", run, p,
                        count / p, r, p / r);
            std::fflush(stdout);
            // The two best times are kept apart and may come from different runs, so the last
            // ratio needn't match that of any single run.
            path = std::min(path, p);
            raw = std::min(raw, r);
        }
        std::printf("%-44s %7d rows  %9.3f s   %s %8.3f s   ratio %6.2f   (best of %d)\n", "grade CSV import", count, path,
                    "raw statements", raw, path / raw, runs);
        s.STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qUtf8Printable(e.serverText()));
        return 1;
    }
    kv::bench::PrintPeakMemory();
    return 0;
}
