// Timings of the student register on a generated college, each against the
// raw database work on the same rows in the same run:
//   - the student CSV import against a plain INSERT of the same rows;
//   - opening the student list (statement, rows, grid model) in each of its
//     sort orders against a plain SELECT of the same rows;
//   - the list read anew (its window activated again) with every student
//     ticked against the same list read anew with none ticked.
// Run by hand: kolvara_bench [--students N] [--import N] [--runs N] [--db path] [--college path]
// (--college keeps the generated college in a file and starts later runs
// from a copy of it instead of generating it again.)

#include "CollegeGenerator.h"

#include "affairs/OrderKinds.h"
#include "affairs/TO_paveleTable.h"
#include "core/OrderPlacement.h"
#include "core/Registry.h"
#include "core/MyProcStatus.h"
#include "core/Placeholders.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "platform/db/Connection.h"

#include <memory>
#include "core/ui/Progress.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/RowSetModel.h"
#include "masterdata/imports/StudentCsvImport.h"
#include "masterdata/imports/StudentImportDialogs.h"
#include "masterdata/students/StudentListQuery.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Query.h"

#include <QCommandLineParser>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QApplication>
#include <QHash>
#include <QItemSelectionModel>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

using kv::db::Query;

// Nobody at the keyboard: every question is answered No.
// The generator writes in a unit of work of its own, committed in batches.
void line(const char* what, int rows, double measured, const char* rawName, double raw)
{
    std::printf("%-44s %7d rows  %9.3f s   %s %8.3f s   ratio %6.1f\n", what, rows, measured, rawName, raw,
                raw > 0 ? measured / raw : 0.0);
}

// The same rows as the import wrote them, straight into N_STUDENTS.
double rawInsert(const QStringList& lines, const kv::bench::College& college)
{
    QHash<QString, int> districts;
    for (int i = 0; i < college.districtNames.size(); ++i)
        districts.insert(college.districtNames[i], college.districts[i]);
    QList<QVariantMap> rows;
    for (const QString& l : lines) {
        kv::masterdata::StudentCsvRecord r = kv::masterdata::ParseStudentCsvLine(l);
        r.values.insert(QStringLiteral("ISRAJONS"), districts.value(r.districtName, 1));
        r.values.insert(QStringLiteral("ISSTUDPROGR"), r.programmeCode.toInt());
        rows << r.values;
    }
    const QStringList& cols = kv::masterdata::StudentCsvColumns();
    QStringList params;
    for (const QString& c : cols)
        params << u':' + c;
    const QString sql = QStringLiteral("INSERT INTO N_STUDENTS (%1) VALUES (%2)")
                            .arg(cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", ")));
    // the rows after the last one stored now are the raw run's, taken away after it
    const int before = Query::scalar(kv::core::sessionTransaction(), QStringLiteral("SELECT MAX(ISN) FROM N_STUDENTS")).toInt();
    const double t = kv::bench::Seconds([&] {
        Query q(kv::bench::BatchTransaction(), sql);
        for (const QVariantMap& row : rows) {
            q.clearBindings();
            q.bind(row);
            q.exec();
        }
        kv::bench::BatchTransaction().commit();
    });
    Query::execute(kv::bench::BatchTransaction(), QStringLiteral("DELETE FROM N_STUDENTS WHERE ISN > :K"),
                   {{QStringLiteral("K"), before}});
    kv::bench::CommitBatch();
    // the engine collects the deleted rows while they are read, so the next
    // run does not meet them in the table and its indexes
    Query::scalar(kv::core::sessionTransaction(), QStringLiteral("SELECT COUNT(*) FROM N_STUDENTS"));
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addHelpOption();
    cli.addOption({"students", "Students of the generated college.", "n", "20000"});
    cli.addOption({"import", "Lines of the imported student file.", "n", "2000"});
    cli.addOption({"runs", "Runs of the import and of the raw insert, taking turns.", "n", "3"});
    cli.addOption({"db", "Database file to create (default: a temporary one).", "path"});
    cli.addOption({"college", "A generated college kept for later runs: copied when it exists, else generated and "
                              "saved there.", "path"});
    cli.process(app);
    const int studentCount = cli.value("students").toInt();
    const int importCount = cli.value("import").toInt();
    const int runs = std::max(1, cli.value("runs").toInt());

    kv::bench::BenchFolder dir;
    const QString dbPath = cli.isSet("db") ? cli.value("db") : dir.filePath(QStringLiteral("college.fdb"));
    QFile::remove(dbPath);

    // the import puts its students on their orders through student affairs, as the program wires it
    kv::core::Registry::instance().provide<kv::core::OrderPlacer>(&kv::affairs::OrderBuilderPlacer());
    try {
        auto& s = kv::core::MainFormDati();
        s.UserName = QStringLiteral("ADMIN");
        s.UserIsn = 1;
        const QString kept = cli.value("college");
        kv::bench::College college;
        if (!kept.isEmpty() && QFile::exists(kept)) {
            QFile::copy(kept, dbPath);
            QFile(dbPath).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            s.STUDENTS_DB.open(dbPath);
            // what the file lines and the raw insert need of the generated college
            for (const QVariantList& r : Query::select(kv::core::sessionTransaction(),
                     QStringLiteral("SELECT ISN FROM N_STUDPROGR WHERE ISN >= 10 ORDER BY ISN")).rows)
                college.programmes << r[0].toInt();
            for (const QVariantList& r : Query::select(kv::core::sessionTransaction(),
                     QStringLiteral("SELECT ISN, GNOS FROM N_RAJONS WHERE ISN >= 100 ORDER BY ISN")).rows) {
                college.districts << r[0].toInt();
                college.districtNames << r[1].toString();
            }
            college.students = Query::scalar(kv::core::sessionTransaction(),
                                             QStringLiteral("SELECT COUNT(*) FROM N_STUDENTS WHERE ISN <> 1")).toInt();
            std::printf("college: %d students, copied from %s\n\n", college.students, qUtf8Printable(kept));
        } else {
            kv::bench::OpenNewCollegeDatabase(dbPath);

            kv::bench::CollegeSize size;
            size.students = studentCount;
            const double gen = kv::bench::Seconds([&] { college = kv::bench::GenerateCollege(size); });
            std::printf("college: %d students, %d programmes, %d courses, %d order headers, %d order lines, "
                        "%d plan rows, %d grades (generated in %.1f s)\n\n",
                        college.students, int(college.programmes.size()), size.programmes * size.coursesPerProgramme,
                        college.orderHeaders, college.orderLines, college.planRows, college.grades, gen);
            if (!kept.isEmpty()) {
                kv::bench::CommitBatch();
                s.STUDENTS_DB.close();
                QFile::copy(dbPath, kept);
                s.STUDENTS_DB.open(dbPath);
            }
        }

        // the import and the raw insert of the same rows take turns, each run
        // with new students (the import's orders are the same few headers)
        double importBest = 1e100, rawBest = 1e100;
        for (int run = 0; run < runs; ++run) {
            const QStringList lines = kv::bench::StudentFileLines(college, importCount, 700000 + run * importCount);
            const QString file = dir.filePath(QStringLiteral("studenti%1.csv").arg(run));
            {
                QFile f(file);
                f.open(QIODevice::WriteOnly);
                f.write(kv::cp1257::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
            }
            kv::ui::NullProgress progress;
            kv::masterdata::StudentImportReport report;
            const double p = kv::bench::Seconds(
                [&] { report = kv::masterdata::ImportStudentCsvFile(file, progress, &kv::masterdata::AskAddDuplicateStudent); });
            if (report.imported != importCount || !report.refused.isEmpty()) {
                std::fprintf(stderr, "import took %d of %d lines:\n%s\n", report.imported, importCount,
                             qUtf8Printable(kv::ui::ImportDetails(report)));
                return 1;
            }
            const double r = rawInsert(lines, college);
            std::printf("run %d: student CSV import %8.3f s   raw insert %8.3f s   ratio %5.2f\n", run + 1, p, r, p / r);
            std::fflush(stdout);
            importBest = std::min(importBest, p);
            rawBest = std::min(rawBest, r);
        }
        line("student CSV import (batched, savepoint a line)", importCount, importBest, "raw insert", rawBest);
        std::printf("(best of %d each)\n", runs);
        // the import holds its file's lines, its report and a batch of lines;
        // nothing of the students already stored is read into memory
        std::printf("after the imports: ");
        kv::bench::PrintPeakMemory();

        // opening the list in each order the user can choose
        struct Variant {
            const char* name;
            int status;
            QString field;
        } variants[] = {
            {"student list, all, by surname (default)", 3, {}},
            {"student list, all, sorted by first name", 3, "VARDS"},
            {"student list, all, sorted by programme", 3, "INOS"},
            {"student list, all, sorted by course", 3, "KURSS"},
            {"student list, all, sorted by group", 3, "GRUPA"},
            {"student list, active, by surname", 0, {}},
        };
        for (const Variant& v : variants) {
            kv::core::StudentListFilter filter;
            filter.status = v.status;
            filter.sortOrder = kv::core::StudentSortOrder(QString::fromLatin1(v.field.toLatin1()), QString());
            kv::ui::RowSetModel model;
            model.setColumns({{QStringLiteral("Uzvārds"), QStringLiteral("UZVARDS")},
                              {QStringLiteral("Vārds"), QStringLiteral("VARDS")},
                              {QStringLiteral("Pers.kods"), QStringLiteral("PERS_KODS")},
                              {QStringLiteral("St.Progr"), QStringLiteral("INOS")},
                              {QStringLiteral("Kurss"), QStringLiteral("KURSS")},
                              {QStringLiteral("Grupa"), QStringLiteral("GRUPA")}});
            const QString rawSql = QStringLiteral("SELECT N_STUDENTS.ISN, N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, "
                                                  "N_STUDENTS.KURSS, N_STUDENTS.GRUPA, N_STUDENTS.ISSTUDPROGR, "
                                                  "N_STUDENTS.PERS_KODS FROM N_STUDENTS WHERE N_STUDENTS.ISN != 1")
                                   + kv::core::StudentStatusSql(v.status);
            int rawRows = 0;
            // the list and the raw select take turns, so a change in the
            // machine's load falls on both
            double list = 1e100, raw = 1e100;
            for (int i = 0; i < 5; ++i) {
                list = std::min(list, kv::bench::Seconds([&] {
                    model.setRows(kv::core::StudentListRows(kv::core::sessionTransaction(), filter));
                }));
                raw = std::min(raw, kv::bench::Seconds([&] {
                    rawRows = Query::select(kv::core::sessionTransaction(), rawSql).size();
                }));
            }
            if (rawRows != model.rowCount())
                std::fprintf(stderr, "note: %s lists %d rows, the raw select %d\n", v.name, model.rowCount(), rawRows);
            line(v.name, model.rowCount(), list, "raw select", raw);
        }

        // the list read anew as its window is activated again: every student
        // ticked (one block), every other student ticked (as many blocks as
        // rows ticked), against none ticked; the ticks are put back by key
        {
            const QList<kv::ui::GridColumn> columns = {{QStringLiteral("Uzvārds"), QStringLiteral("UZVARDS")},
                                                       {QStringLiteral("Vārds"), QStringLiteral("VARDS")},
                                                       {QStringLiteral("Grupa"), QStringLiteral("GRUPA")}};
            kv::core::StudentListFilter filter;
            filter.status = 3;
            kv::ui::KeyedGrid all, everyOther, plain;
            for (kv::ui::KeyedGrid* g : {&all, &everyOther, &plain}) {
                g->setSelectionMode(QAbstractItemView::ExtendedSelection);
                g->setColumns(columns);
                g->setRows(kv::core::StudentListRows(kv::core::sessionTransaction(), filter));
            }
            all.selectAll();
            QItemSelection alternate;
            for (int r = 0; r < everyOther.count(); r += 2)
                alternate.select(everyOther.rows()->index(r, 0), everyOther.rows()->index(r, 2));
            everyOther.selectionModel()->select(alternate, QItemSelectionModel::ClearAndSelect);
            const qsizetype ticks[] = {all.selectedKeys().size(), everyOther.selectedKeys().size()};
            const auto readAnew = [&](kv::ui::KeyedGrid& g) {
                return kv::bench::Seconds([&] {
                    g.setRows(kv::core::StudentListRows(kv::core::sessionTransaction(), filter), g.currentKey());
                });
            };
            double allBest = 1e100, otherBest = 1e100, plainBest = 1e100;
            for (int i = 0; i < 5; ++i) {
                allBest = std::min(allBest, readAnew(all));
                otherBest = std::min(otherBest, readAnew(everyOther));
                plainBest = std::min(plainBest, readAnew(plain));
            }
            if (all.selectedKeys().size() != ticks[0] || everyOther.selectedKeys().size() != ticks[1])
                std::fprintf(stderr, "note: ticks lost on reading anew\n");
            line("student list read anew, every row ticked", all.count(), allBest, "none ticked", plainBest);
            line("student list read anew, every other ticked", everyOther.count(), otherBest, "none ticked", plainBest);
        }
        s.STUDENTS_DB.close();
    } catch (const kv::db::DbError& e) {
        std::fprintf(stderr, "database error: %s\n", qUtf8Printable(e.serverText()));
        return 1;
    }
    kv::bench::PrintPeakMemory();
    return 0;
}
