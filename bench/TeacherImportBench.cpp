// Timing of the teacher CSV import against the raw statements of its lines
// in the same run: per line the personal-code look-up, the teacher's INSERT …
// RETURNING and the operation-log row, each prepared once, in one
// transaction. The import and the raw statements take turns (each run starts
// from the same database: what a run stored is deleted after it), best of
// several.
// Run by hand: kolvara_teacher_bench [--teachers N] [--runs N]

#include "CollegeGenerator.h"

#include "core/Session.h"
#include "core/ui/Progress.h"
#include "masterdata/TeacherImport.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QCommandLineParser>
#include <QFile>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>

namespace {

using kv::db::Query;

// Every value comes from the line's index i, so two calls with the same arguments give the same
// lines. With firstCode 100000, i = 0 gives
// "100000-10000;Anna;Bērziņa;docents;01.09.2000;;;Maģistrs;Mg.;01.01.1950". The first half of the
// code grows with i, so no code repeats within a call; names do repeat, after 64 lines.
QStringList teacherLines(int count, int firstCode)
{
    static const char* const first[] = {"Anna", "Jānis", "Ilze", "Pēteris", "Zane", "Ēriks", "Līga", "Oskars"};
    static const char* const last[] = {"Bērziņa", "Kalniņš", "Ozola", "Liepiņš", "Zariņa", "Čakste", "Šmits", "Vītola"};
    QStringList lines;
    // Ten fields a line, of which 5 and 6 stay empty; rawStatements takes them by position, so a
    // field added here moves its indexes. Days stop at 28, which keeps the birth date valid in
    // every month.
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("%1-%2;%3;%4;docents;01.09.%5;;;Maģistrs;Mg.;%6.%7.19%8")
                     .arg(firstCode + i)
                     .arg(10000 + i % 90000)
                     .arg(QString::fromUtf8(first[i % 8]), QString::fromUtf8(last[(i / 8) % 8]))
                     .arg(2000 + i % 25)
                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                     .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                     .arg(50 + i % 40);
    return lines;
}

// What a run stored goes, so the next run starts from the same rows.
void removeImported(int firstKey)
{
    kv::db::UnitOfWork unit(kv::core::sessionConnection());
    // No key is asked for here: the log rows of all teachers go, those of the teachers the college
    // had before the runs too.
    Query::execute(unit.transaction(), QStringLiteral("DELETE FROM O_OPERACIJAS WHERE BAZE = 'N_PASNIEDZEJS'"));
    // Only the teachers from firstKey up go; the ones stored before the runs stay, so the look-up
    // still has rows to search.
    Query::execute(unit.transaction(), QStringLiteral("DELETE FROM N_PASNIEDZEJS WHERE ISN >= :K"),
                   {{QStringLiteral("K"), firstKey}});
    // Committed before the counts below, which read through the session's transaction and not
    // through this unit's.
    unit.commit();
    // the engine collects the deleted versions while they are read
    Query::scalar(kv::core::sessionTransaction(), QStringLiteral("SELECT COUNT(*) FROM N_PASNIEDZEJS"));
    Query::scalar(kv::core::sessionTransaction(), QStringLiteral("SELECT COUNT(*) FROM O_OPERACIJAS"));
}

// The same teachers through the same statements, each prepared once.
void rawStatements(const QStringList& lines)
{
    // One transaction holds all the lines, and its commit falls inside the measured time, as the
    // preparing of the three statements does.
    kv::db::UnitOfWork unit(kv::core::sessionConnection());
    auto& tr = unit.transaction();
    Query look(tr, QStringLiteral("SELECT ISN FROM N_PASNIEDZEJS WHERE PERS_KODS = :KODS ROWS 1"));
    Query insert(tr, QStringLiteral(
        "INSERT INTO N_PASNIEDZEJS (PERS_KODS, VARDS, UZVARDS, AKADEM_AMATS, SAK_DAT, BEIG_DAT, BEIG_IEMESLS, "
        "ZINGRADSGNOS, ZINGRADSINOS, DZIMS_DAT, ISUSER_NEW, ISUSER_EDIT, IEVDAT_NEW, IEVDAT_EDIT) VALUES (:PERS_KODS, "
        ":VARDS, :UZVARDS, :AKADEM_AMATS, :SAK_DAT, NULL, NULL, :ZINGRADSGNOS, :ZINGRADSINOS, :DZIMS_DAT, 1, 1, "
        ":NOW, :NOW) RETURNING ISN"));
    // :D stands twice in the statement, for IEVDAT and DATUMS, and is bound once by name; :NOW in
    // the teacher's INSERT works the same way.
    Query log(tr, QStringLiteral(
        "INSERT INTO O_OPERACIJAS (TAUSTINS, ISUSER, IEVDAT, IEVLAIKS, DATUMS, NUMURS, BAZE, ISN_BAZE, PIEZIMES) "
        "VALUES ('J', 1, :D, :T, :D, :N, 'N_PASNIEDZEJS', :K, 'No CSV')"));
    // Taken once before the loop, so every row of a run carries the same moment.
    const QDateTime now = QDateTime::currentDateTime();
    for (const QString& l : lines) {
        // The split keeps empty parts, so the two empty fields still count and the degree stays at
        // index 7.
        const QStringList f = l.split(u';');
        look.bind(QStringLiteral("KODS"), f[0]);
        look.exec();
        // A code the table already holds is passed over: neither a teacher nor a log row is stored
        // for it.
        if (look.next())
            continue;
        // Fields 5 and 6 are not bound, because the statement writes NULL into BEIG_DAT and
        // BEIG_IEMESLS itself.
        insert.bind(QStringLiteral("PERS_KODS"), f[0])
            .bind(QStringLiteral("VARDS"), f[1])
            .bind(QStringLiteral("UZVARDS"), f[2])
            .bind(QStringLiteral("AKADEM_AMATS"), f[3])
            .bind(QStringLiteral("SAK_DAT"), QDate::fromString(f[4], QStringLiteral("dd.MM.yyyy")))
            .bind(QStringLiteral("ZINGRADSGNOS"), f[7])
            .bind(QStringLiteral("ZINGRADSINOS"), f[8])
            .bind(QStringLiteral("DZIMS_DAT"), QDate::fromString(f[9], QStringLiteral("dd.MM.yyyy")))
            .bind(QStringLiteral("NOW"), now);
        insert.exec();
        // Steps to the row that RETURNING gives; the log row below takes the new teacher's ISN
        // from it.
        insert.next();
        // NUMURS gets the first ten characters of the full name: "Anna Bērziņa" is stored as "Anna
        // Bērzi".
        log.bind(QStringLiteral("D"), now.date())
            .bind(QStringLiteral("T"), now.time().toString(QStringLiteral("HH:mm:ss")))
            .bind(QStringLiteral("N"), (f[1] + u' ' + f[2]).left(10))
            .bind(QStringLiteral("K"), insert.value(0).toInt());
        log.exec();
    }
    unit.commit();
}

} // namespace

int main(int argc, char** argv)
{
    // Set before the application object is made, since Qt picks its platform plugin in that
    // constructor; no display is needed then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"teachers", "Lines of the teacher file.", "n", "10000"});
    cli.addOption({"runs", "Runs of the import and of the raw statements, taking turns.", "n", "3"});
    cli.process(app);
    const int count = cli.value("teachers").toInt();
    // Zero, a negative number or text that is no number becomes one run, so the best times below
    // are always measured ones.
    const int runs = std::max(1, cli.value("runs").toInt());

    kv::bench::BenchFolder dir;
    try {
        kv::bench::OpenNewCollegeDatabase(dir.filePath(QStringLiteral("college.fdb")));
        auto& s = kv::core::MainFormDati();
        // teachers the college has already, so the look-up is not of an empty table
        rawStatements(teacherLines(2000, 300000));
        // The border between the teachers who stay and those a run adds. The 2000 rows were stored
        // just above, so MAX has a value to give.
        const int firstKey = Query::scalar(kv::core::sessionTransaction(),
                                           QStringLiteral("SELECT MAX(ISN) + 1 FROM N_PASNIEDZEJS")).toInt();
        removeImported(firstKey); // the log rows of the teachers already there

        // These codes start at 100000 and the stored teachers' at 300000. With the default 10000
        // lines the last one starts with 109999, so no line meets a teacher already there.
        const QStringList lines = teacherLines(count, 100000);
        const QString file = dir.filePath(QStringLiteral("pasniedzeji.csv"));
        {
            // The block ends the life of the file object, which closes and flushes the file before
            // the import reads it.
            QFile f(file);
            f.open(QIODevice::WriteOnly);
            f.write(kv::cp1257::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        }
        double path = 1e100, raw = 1e100;
        for (int run = 1; run <= runs; ++run) {
            kv::ui::NullProgress progress;
            kv::masterdata::TeacherImportReport report;
            const double p = kv::bench::Seconds([&] { report = kv::masterdata::ImportTeachersFile(file, progress); });
            // The import has to store every line and refuse none; otherwise its time would be set
            // against raw statements that did more work.
            if (report.imported != count || !report.refused.isEmpty()) {
                std::fprintf(stderr, "import took %d of %d lines:\n%s\n", report.imported, count,
                             qUtf8Printable(kv::ui::ImportReportText(report, kv::masterdata::TeacherImportWording()).left(2000)));
                return 1;
            }
            // The clean-up stands outside both measurements, and the raw statements need it: with
            // the imported teachers still there each look-up would find its code and skip the
            // INSERT.
            removeImported(firstKey);
            const double r = kv::bench::Seconds([&] { rawStatements(lines); });
            removeImported(firstKey);
            std::printf("run %d: teacher CSV import %8.3f s (%6.0f lines/s)   raw statements %8.3f s   ratio %5.2f\n",
                        run, p, count / p, r, p / r);
            std::fflush(stdout);
            path = std::min(path, p);
            raw = std::min(raw, r);
        }
        // The ratio divides the two best times, which may come from different runs: imports of 3.0
        // and 2.8 s against raw runs of 2.0 and 2.1 s give 2.8 / 2.0 = 1.40.
        std::printf("%-44s %7d rows  %9.3f s   %s %8.3f s   ratio %6.2f   (best of %d)\n",
                    "teacher CSV import", count, path, "raw statements", raw, path / raw, runs);
        s.STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qUtf8Printable(e.serverText()));
        return 1;
    }
    kv::bench::PrintPeakMemory();
    return 0;
}
