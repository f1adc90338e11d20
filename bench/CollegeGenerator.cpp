/*
 * Builds the databases the benches measure on: it opens a new or kept file as the session's
 * database, fills it with made-up students, courses, orders, plans and grades, and offers small
 * helpers for timing and memory. The set-up's writes share one unit of work, opened on demand by
 * BatchTransaction and destroyed by CommitBatch, so a transaction reference must not be kept
 * across CommitBatch. Rows go in from parent to child tables, and the generator hands out keys
 * itself and recomputes them by arithmetic for later rows. The session's database must be open
 * before anything is written.
 */
#include "CollegeGenerator.h"

#include "affairs/OrderKinds.h"
#include "core/Placeholders.h"
#include "core/Schema.h"
#include "core/Session.h"
#include "platform/db/Connection.h"
#include "platform/settings/Settings.h"
#include "support/ProgramSeams.h"

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <memory>
#include "platform/db/Query.h"

#include <QDate>
#include <QFile>
#include <QElapsedTimer>
#include <QRandomGenerator>

namespace kv::bench {

namespace {

using kv::db::Query;

// Names are picked by remainder, so a list may change length without touching the code, but any
// change alters the generated data and makes timings harder to compare with earlier ones.
const QStringList kMaleFirst = {"Jānis", "Andris", "Pēteris", "Mārtiņš", "Kristaps", "Edgars", "Roberts",
                                "Artūrs", "Gints", "Ģirts", "Oskars", "Rūdolfs", "Dāvis", "Ēriks", "Kārlis"};
const QStringList kFemaleFirst = {"Anna", "Līga", "Ilze", "Elīna", "Dace", "Inese", "Kristīne", "Laura",
                                  "Sanita", "Ieva", "Zane", "Agnese", "Baiba", "Māra", "Ērika"};
// Masculine forms; surname() derives the feminine ones. District names also come from here, with
// the last letter cut and the index added: 0 gives "Bērziņ0 novads" and 30 gives "Bērziņ30
// novads", so they stay distinct when the list wraps.
const QStringList kSurnames = {"Bērziņš", "Kalniņš", "Ozoliņš", "Jansons", "Ozols", "Liepiņš", "Krūmiņš",
                               "Balodis", "Eglītis", "Zariņš", "Pētersons", "Vītols", "Kļaviņš", "Čakste",
                               "Šmits", "Cers", "Sils", "Āboliņš", "Zvaigzne", "Lācis", "Žagars", "Ķēniņš",
                               "Gailis", "Vanags", "Dzenis", "Strautiņš", "Rozītis", "Upītis", "Avotiņš", "Siliņš"};
// From the thirteenth programme on the names repeat, and GenerateCollege then appends the index to
// keep them apart: programme 12 becomes "Programmēšana12".
const QStringList kProgrammeNames = {"Programmēšana", "Datorsistēmas", "Grāmatvedība", "Uzņēmējdarbība",
                                     "Tūrisma vadība", "Viesnīcu serviss", "Loģistika", "Dizains",
                                     "Būvniecība", "Elektronika", "Tiesību zinības", "Sociālais darbs"};

// Returns the holder itself by reference, because BatchTransaction fills it and CommitBatch
// empties it. An empty pointer means that no batch is open.
std::unique_ptr<kv::db::UnitOfWork>& openUnit()
{
    static std::unique_ptr<kv::db::UnitOfWork> u;
    return u;
}

// Call this anew for each statement rather than storing the result: after commitAll the old unit
// is gone, and the next call opens another.
kv::db::Transaction& tr()
{
    return BatchTransaction();
}

void commitAll()
{
    CommitBatch();
}

} // namespace

kv::db::Transaction& BatchTransaction()
{
    if (!openUnit())
        openUnit() = std::make_unique<kv::db::UnitOfWork>(kv::core::sessionConnection());
    return openUnit()->transaction();
}

void CommitBatch()
{
    // Without an open batch this does nothing, so calling it twice in a row is harmless. The reset
    // after the commit makes the next BatchTransaction start a new unit.
    if (openUnit()) {
        openUnit()->commit();
        openUnit().reset();
    }
}

double Seconds(const std::function<void()>& work)
{
    // An exception from the work passes straight through and no time is returned.
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e9;
}

double BestOf(int runs, const std::function<void()>& work)
{
    // The minimum is taken because other load on the machine can only lengthen a run. With runs
    // below 1 the work is not called and the result stays 1e100.
    double best = 1e100;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, Seconds(work));
    return best;
}

double PeakResidentMegabytes()
{
    // Zeroed first, so a failed getrusage reports 0 rather than garbage. The figure is a
    // high-water mark: it does not fall when memory is released, so it covers set-up as well as
    // the measured work.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // Linux counts it in kilobytes
}

void PrintPeakMemory()
{
    std::printf("peak resident memory of this process: %.1f MB\n", PeakResidentMegabytes());
    // Redirected output is buffered in blocks; flushing gets the line out even if the process
    // later ends abnormally.
    std::fflush(stdout);
}

BenchFolder::BenchFolder()
{
    // Must come before the bench opens or stores settings, so that they land in the temporary
    // folder.
    kv::test::setSettingsRoot(m_dir.filePath(QStringLiteral("settings")));
    // Hands out the address of a member, so the object must stay where it is, which is why the
    // class cannot be copied. Keep one BenchFolder alive at a time, since the destructor of either
    // would uninstall the prompts of both.
    kv::setPrompts(&m_prompts);
}

BenchFolder::~BenchFolder()
{
    // The destructor body runs before the members are destroyed, so the pointer is withdrawn while
    // m_prompts still exists.
    kv::setPrompts(nullptr);
}

void OpenNewCollegeDatabase(const QString& path)
{
    // The order matters: the file is created, then opened as the session's database, and only then
    // seeded, because BatchTransaction builds its unit on the session connection.
    kv::core::CreateDatabase(path);
    auto& s = kv::core::MainFormDati();
    s.STUDENTS_DB.open(path);
    s.UserName = QStringLiteral("ADMIN");
    s.UserIsn = 1;
    kv::core::EnsurePlaceholderRows(BatchTransaction());
    kv::affairs::SeedOrderKinds(BatchTransaction());
    CommitBatch();
}

bool OpenKeptCollegeDatabase(const QString& kept, const QString& path)
{
    // The bench works on a copy, so the kept file stays unchanged for the next run. QFile::copy
    // does not overwrite: an existing file at the target path also gives false, and the session is
    // then left untouched.
    if (!QFile::copy(kept, path))
        return false;
    // The copy takes over the permissions of its source, so a kept file marked read-only would
    // otherwise give a database that cannot be written.
    QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // Nothing is seeded here: the kept file must already hold the schema, the placeholder rows and
    // the order kinds.
    auto& s = kv::core::MainFormDati();
    s.STUDENTS_DB.open(path);
    s.UserName = QStringLiteral("ADMIN");
    s.UserIsn = 1;
    return true;
}

namespace {

QString personalCode(int n)
{
    // The date part repeats after 3650 numbers and the tail after 100000, so whole codes repeat
    // only after 7300000. For example, 0 gives 010195-00000 and 3650 gives 010195-03650.
    const QDate birth = QDate(1995, 1, 1).addDays(n % 3650);
    return birth.toString(QStringLiteral("ddMMyy")) + u'-' + QStringLiteral("%1").arg(n % 100000, 5, 10, QChar(u'0'));
}

QString firstName(int n, bool female)
{
    const QStringList& names = female ? kFemaleFirst : kMaleFirst;
    return names[n % names.size()];
}

// Feminine surnames end differently: Bērziņš → Bērziņa, Ozols → Ozola.
QString surname(int n, bool female)
{
    // Seven neighbouring numbers share a surname: 0 to 6 give Bērziņš, 7 to 13 Kalniņš, and the 30
    // names start over at 210.
    QString s = kSurnames[(n / 7) % kSurnames.size()];
    if (female) {
        if (s.endsWith(QStringLiteral("š")) || s.endsWith(QStringLiteral("s")))
            s.chop(1);
        s += u'a';
    }
    return s;
}

// Runs one statement for count rows, with bindRow supplying the values for row i. The callback is
// called at once and in order, so callers may capture locals by reference and draw random numbers
// in it.
void insertMany(const QString& sql, int count, const std::function<void(Query&, int)>& bindRow)
{
    Query q(tr(), sql);
    for (int i = 0; i < count; ++i) {
        // Starts every row without the previous one's values, so a parameter that bindRow leaves
        // out does not silently repeat.
        q.clearBindings();
        bindRow(q, i);
        q.exec();
        // Keeps a single transaction from growing with the table. With 12000 rows it commits after
        // the 5000th and the 10000th, and commitAll takes the last 2000. CommitBatch would not do
        // here, as it destroys the unit the running Query belongs to.
        if (i % 5000 == 4999)
            tr().commit(); // the statement stays on the same (restarted) transaction
    }
    // Also commits whatever the caller wrote through tr() beforehand, and closes the unit that the
    // Query opened even when count is 0.
    commitAll();
}

} // namespace

// Needs at least one programme and one district once there are students, because rows are spread
// by remainder and by random index over those lists. The tables must not yet hold the keys
// assigned here. On return everything has been committed.
College GenerateCollege(const CollegeSize& size)
{
    College c;
    // The fixed seed makes equal sizes give equal data. Districts of students and then grades draw
    // from the same sequence, so one extra draw, or another student count, shifts every value
    // after it.
    QRandomGenerator rng(20240901);

    // districts
    for (int i = 0; i < size.districts; ++i)
        c.districtNames << QStringLiteral("%1 novads").arg(kSurnames[i % kSurnames.size()].chopped(1) + QString::number(i));
    insertMany(QStringLiteral("INSERT INTO N_RAJONS (ISN, GNOS) VALUES (:ISN, :GNOS)"), size.districts, [&](Query& q, int i) {
        q.bind(QStringLiteral("ISN"), 100 + i).bind(QStringLiteral("GNOS"), c.districtNames[i]);
        c.districts << 100 + i;
    });

    // programmes, six semesters each over four study years, courses
    for (int p = 0; p < size.programmes; ++p) {
        const int prog = 10 + p;
        c.programmes << prog;
        Query::execute(tr(),
            QStringLiteral("INSERT INTO N_STUDPROGR (ISN, KODS, GNOS, INOS, KLASIFNOS, KREDITPUNKTI, PARSKAITITS) "
                           "VALUES (:ISN, :KODS, :GNOS, :INOS, :GNOS, 120, 'F')"),
            {{QStringLiteral("ISN"), prog},
             {QStringLiteral("KODS"), QStringLiteral("41%1").arg(p, 4, 10, QChar(u'0'))},
             {QStringLiteral("GNOS"), kProgrammeNames[p % kProgrammeNames.size()] + (p >= kProgrammeNames.size() ? QString::number(p) : QString())},
             {QStringLiteral("INOS"), kProgrammeNames[p % kProgrammeNames.size()].left(4).toUpper() + QString::number(p)}});
    }
    // Programme p, semester s counted from 0, is at p * 6 + s. Keys run on in the same order, so
    // programme 2's last semester is entry 17 with key 1017.
    QList<int> semesterOf; // per programme * 6
    int semKey = 1000;
    for (int prog : c.programmes)
        for (int s = 1; s <= 6; ++s) {
            // Odd semesters run from September to January, even ones from February to June, and
            // the integer division moves the year on every second semester. Semester 3 is
            // 2022/2023, starting 2022-09-01; semester 6 ends on 2024-06-30.
            Query::execute(tr(),
                QStringLiteral("INSERT INTO N_SEMESTRI (ISN, MACIBU_GADS, SEMESTRIS, ISSTUDPROGR, DATUMS_NO, DATUMS_LIDZ) "
                               "VALUES (:ISN, :G, :S, :P, :NO, :LIDZ)"),
                {{QStringLiteral("ISN"), semKey},
                 {QStringLiteral("G"), QStringLiteral("%1/%2").arg(2021 + (s - 1) / 2).arg(2022 + (s - 1) / 2)},
                 {QStringLiteral("S"), s},
                 {QStringLiteral("P"), prog},
                 {QStringLiteral("NO"), s % 2 ? QDate(2021 + (s - 1) / 2, 9, 1) : QDate(2022 + (s - 1) / 2, 2, 1)},
                 {QStringLiteral("LIDZ"), s % 2 ? QDate(2022 + (s - 1) / 2, 1, 31) : QDate(2022 + (s - 1) / 2, 6, 30)}});
            semesterOf << semKey++;
        }
    commitAll();
    const int courses = size.programmes * size.coursesPerProgramme;
    insertMany(QStringLiteral("INSERT INTO N_STUDKURSS (ISN, ISSTUDPROGR, KODS, GNOS, SEMESTRIS, ISSEMESTRIS, "
                              "KREDITPUNKTI, ECTS_PUNKTI, STUNDAS, KONTR_VEIDS, IZVELE) "
                              "VALUES (:ISN, :P, :KODS, :GNOS, :S, :SEM, :KP, :ECTS, :H, :KV, 0)"),
               courses, [&](Query& q, int i) {
                   // Courses of one programme have consecutive keys from 5000, which the plans and
                   // grades below rely on. With 40 courses each, course 83 belongs to programme 2,
                   // has s = 5 and so semester 6, and gets key 5083.
                   const int p = i / size.coursesPerProgramme, s = i % 6;
                   // Gives 1 to 4 points; course 83 gets 4, hence 6 ECTS points and 160 hours.
                   const double kp = 1 + i % 4;
                   q.bind(QStringLiteral("ISN"), 5000 + i)
                       .bind(QStringLiteral("P"), c.programmes[p])
                       .bind(QStringLiteral("KODS"), QStringLiteral("K%1").arg(i))
                       .bind(QStringLiteral("GNOS"), QStringLiteral("Studiju kurss %1 (%2)").arg(i % size.coursesPerProgramme).arg(kProgrammeNames[p % kProgrammeNames.size()]))
                       .bind(QStringLiteral("S"), s + 1)
                       .bind(QStringLiteral("SEM"), semesterOf[p * 6 + s])
                       .bind(QStringLiteral("KP"), kp)
                       .bind(QStringLiteral("ECTS"), kp * 1.5)
                       .bind(QStringLiteral("H"), kp * 40)
                       .bind(QStringLiteral("KV"), i % 4);
               });

    // matriculation orders: one per programme and intake year (4 intakes), signed
    int hd = 100;
    // Indexed p * 4 + y. With 12 programmes the headers take keys 100 to 147, leaving 148 and 149
    // for the two shared orders below.
    QList<int> matricHeader; // per programme * 4
    for (int p = 0; p < c.programmes.size(); ++p)
        for (int y = 0; y < 4; ++y) {
            Query::execute(tr(),
                QStringLiteral("INSERT INTO O_PAVELE_HD (ISN, DATUMS, DATUMS_PARAKSTS, NUMURS, ISPAVELE, DZESTS, FORMULEJUMS) "
                               "VALUES (:ISN, :D, :D, :N, 1, 0, 'Ieskaitīt studentos')"),
                {{QStringLiteral("ISN"), hd},
                 {QStringLiteral("D"), QDate(2021 + y, 9, 1)},
                 {QStringLiteral("N"), QStringLiteral("%1-i/%2").arg(p + 1).arg(2021 + y)}});
            matricHeader << hd++;
            ++c.orderHeaders;
        }
    const int exmatHeader = hd++, leaveHeader = hd++;
    Query::execute(tr(), QStringLiteral("INSERT INTO O_PAVELE_HD (ISN, DATUMS, DATUMS_PARAKSTS, NUMURS, ISPAVELE, DZESTS) "
                                        "VALUES (:ISN, '2024-06-30', '2024-06-30', '1-e/2024', 2, 0)"),
                   {{QStringLiteral("ISN"), exmatHeader}});
    Query::execute(tr(), QStringLiteral("INSERT INTO O_PAVELE_HD (ISN, DATUMS, DATUMS_PARAKSTS, NUMURS, ISPAVELE, DZESTS) "
                                        "VALUES (:ISN, '2024-10-01', '2024-10-01', '1-a/2024', 3, 0)"),
                   {{QStringLiteral("ISN"), leaveHeader}});
    c.orderHeaders += 2;
    commitAll();

    // students
    insertMany(QStringLiteral(
                   "INSERT INTO N_STUDENTS (ISN, PERS_KODS, VARDS, UZVARDS, ISRAJONS, PILSETA, ADRESE, DZIMUMS, TELEFONS, "
                   "E_MAIL, DZIM_DAT, ISSTUDPROGR, KURSS, GRUPA, KOPMITNE, IMATRIK_NR, IMATRIK_DAT, EKSMATRIK_NR, "
                   "STUDIJU_VEIDS, STUDIJU_FINANSEJUMS, STUDIJU_FORMA, LIGUMA_NR, LIGUMA_DAT_NO, AKAD_ATV, ISSEMESTRIS, MAC_GADS) "
                   "VALUES (:ISN, :PK, :V, :U, :R, 'Rīga', :ADR, :DZ, :TEL, :EM, :DD, :P, :K, :G, :KOP, :IN, :ID, :EN, "
                   ":SV, :SF, :SFO, :LN, :LD, :AA, :SEM, :MG)"),
               size.students, [&](Query& q, int i) {
                   const bool female = i % 2;
                   const int p = i % c.programmes.size();
                   // Dividing by the programme count first gives each programme all four intakes.
                   // With 12 programmes, student 30 is in programme 6 with year 2: course 2, order
                   // 7-i/2023. The order lines below repeat this formula, so change both together.
                   const int year = (i / c.programmes.size()) % 4; // intake year
                   const int course = 4 - year;
                   // Key 10 + i is recomputed for order lines, plans and grades. The semester
                   // index is the first of the student's course, 0, 2 or 4; course 4 would give 6
                   // and is held at 5, the last one there is. The exmatriculation number stays
                   // null except for every tenth student and must match the shared order's number.
                   q.bind(QStringLiteral("ISN"), 10 + i)
                       .bind(QStringLiteral("PK"), personalCode(i))
                       .bind(QStringLiteral("V"), firstName(i / 2, female))
                       .bind(QStringLiteral("U"), surname(i, female))
                       .bind(QStringLiteral("R"), c.districts[rng.bounded(int(c.districts.size()))])
                       .bind(QStringLiteral("ADR"), QStringLiteral("Brīvības iela %1-%2").arg(i % 300).arg(i % 40))
                       .bind(QStringLiteral("DZ"), female ? 1 : 0)
                       .bind(QStringLiteral("TEL"), QStringLiteral("2%1").arg(1000000 + i))
                       .bind(QStringLiteral("EM"), QStringLiteral("students%1@example.lv").arg(i))
                       .bind(QStringLiteral("DD"), QDate(1998, 1, 1).addDays(i % 2500))
                       .bind(QStringLiteral("P"), c.programmes[p])
                       .bind(QStringLiteral("K"), course)
                       .bind(QStringLiteral("G"), QStringLiteral("%1-%2%3").arg(p + 1).arg(course).arg(QChar(u'A' + i % 3)))
                       .bind(QStringLiteral("KOP"), i % 5 == 0 ? QStringLiteral("1") : QStringLiteral("0"))
                       .bind(QStringLiteral("IN"), QStringLiteral("%1-i/%2").arg(p + 1).arg(2021 + year))
                       .bind(QStringLiteral("ID"), QDate(2021 + year, 9, 1))
                       .bind(QStringLiteral("EN"), i % 10 == 0 ? QVariant(QStringLiteral("1-e/2024")) : QVariant())
                       .bind(QStringLiteral("SV"), i % 3 == 0 ? 1 : 0)
                       .bind(QStringLiteral("SF"), i % 4 == 0 ? 0 : 1)
                       .bind(QStringLiteral("SFO"), i % 7 == 0 ? 1 : 0)
                       .bind(QStringLiteral("LN"), QStringLiteral("L-%1").arg(i))
                       .bind(QStringLiteral("LD"), QDate(2021 + year, 8, 25))
                       .bind(QStringLiteral("AA"), i % 50 == 1 ? 1 : 0)
                       .bind(QStringLiteral("SEM"), semesterOf[p * 6 + std::min(5, (course - 1) * 2)])
                       .bind(QStringLiteral("MG"), QStringLiteral("2024/2025"));
               });
    c.students = size.students;

    // their order lines: every student on its matriculation order; every tenth
    // on the exmatriculation order; every fiftieth on leave
    QList<QPair<int, int>> lines;
    for (int i = 0; i < size.students; ++i) {
        const int p = i % c.programmes.size(), year = (i / c.programmes.size()) % 4;
        // Student 30 of the example above gets entry 6 * 4 + 2 = 26, header 126, whose number is
        // the one stored in the student's row.
        lines << qMakePair(matricHeader[p * 4 + year], 10 + i);
        if (i % 10 == 0)
            lines << qMakePair(exmatHeader, 10 + i);
        // Uses the same test as AKAD_ATV in the student row. A remainder of 1 by 50 is also 1 by
        // 10, so nobody is both exmatriculated and on leave.
        if (i % 50 == 1)
            lines << qMakePair(leaveHeader, 10 + i);
    }
    // The programme is looked up from the student row, so the students have to be inserted before
    // their lines.
    insertMany(QStringLiteral("INSERT INTO O_PAVELE_DT (ISPAVELE_HD, ISSTUDENTS, ISSTUDPROGR, KURSS, DZESTS) "
                              "VALUES (:HD, :ST, (SELECT ISSTUDPROGR FROM N_STUDENTS WHERE ISN = :ST), 1, 0)"),
               int(lines.size()), [&](Query& q, int i) {
                   q.bind(QStringLiteral("HD"), lines[i].first).bind(QStringLiteral("ST"), lines[i].second);
               });
    c.orderLines = int(lines.size());

    // study plans and grades: the first courses of the student's programme
    const int perStudent = std::min(size.planRowsPerStudent, size.coursesPerProgramme);
    // Each execution copies one course into one student's plan. A course key that does not exist
    // would insert nothing and raise no error, yet planRows would still count it.
    insertMany(QStringLiteral("INSERT INTO O_STUDPLANI (ISSTUDENTS, ISSTUDKURSS, ISSEMESTRIS, KODS, GNOS, APRAKSTS, "
                              "KREDITPUNKTI, ECTS_PUNKTI, KONTR_VEIDS, STUNDAS, MAC_GADS) "
                              "SELECT :ST, ISN, ISSEMESTRIS, KODS, GNOS, KODS || ' ' || GNOS, KREDITPUNKTI, ECTS_PUNKTI, "
                              "KONTR_VEIDS, STUNDAS, '2024/2025' FROM N_STUDKURSS WHERE ISN = :K"),
               size.students * perStudent, [&](Query& q, int n) {
                   // Splits the running number into student and course: with 12 rows per student
                   // and 40 courses, n = 30 is student 2, programme 2, seventh course, key 5000 +
                   // 80 + 6 = 5086.
                   const int i = n / perStudent, p = i % c.programmes.size();
                   q.bind(QStringLiteral("ST"), 10 + i).bind(QStringLiteral("K"), 5000 + p * size.coursesPerProgramme + n % perStudent);
               });
    c.planRows = size.students * perStudent;
    // Capped at the programme's course count; a larger number would run on into the next
    // programme's keys.
    const int grades = std::min(size.gradesPerStudent, size.coursesPerProgramme);
    insertMany(QStringLiteral("INSERT INTO O_ATZIMES (ISSTUDENTS, ISSTUDKURSS, ISPASNIEDZEJS, ISSEMESTRIS, MAC_GADS, "
                              "DATUMS, ATZIME, VEIDS, KREDITPUNKTI, ECTS_PUNKTI, LAPAS_NR) "
                              "VALUES (:ST, :K, 1, :SEM, '2024/2025', '2025-01-20', :A, :V, 2, 3, :L)"),
               size.students * grades, [&](Query& q, int n) {
                   const int i = n / grades, p = i % c.programmes.size(), k = n % grades;
                   // The grade is 4 plus a draw from 0 to 6, so it lies between 4 and 10.
                   q.bind(QStringLiteral("ST"), 10 + i)
                       .bind(QStringLiteral("K"), 5000 + p * size.coursesPerProgramme + k)
                       .bind(QStringLiteral("SEM"), semesterOf[p * 6 + k % 6])
                       .bind(QStringLiteral("A"), 4 + int(rng.bounded(7)))
                       .bind(QStringLiteral("V"), k % 4)
                       .bind(QStringLiteral("L"), k + 1);
               });
    c.grades = size.students * grades;
    return c;
}

// Gives an open college with a year of invoices and payments, and returns false only when an
// existing kept file cannot be copied. An empty kept path means generate and keep nothing.
bool OpenCollegeWithDocuments(const QString& kept, const QString& path, int students)
{
    // An existing kept file wins over the students argument: to get another size, remove the file
    // or name a different one.
    if (!kept.isEmpty() && QFile::exists(kept)) {
        if (OpenKeptCollegeDatabase(kept, path))
            return true;
        std::fprintf(stderr, "cannot copy %s\n", qUtf8Printable(kept));
        return false;
    }
    OpenNewCollegeDatabase(path);
    CollegeSize size;
    size.students = students;
    GenerateCollege(size);
    CommitBatch();
    AddYearOfDocuments();
    if (!kept.isEmpty()) {
        auto& s = kv::core::MainFormDati();
        // The database is closed while its file is copied, so the copy is not taken from a file in
        // use, and is then reopened because the caller expects a live session.
        s.STUDENTS_DB.close();
        QFile::copy(path, kept);
        s.STUDENTS_DB.open(path);
    }
    return true;
}

void AddYearOfDocuments()
{
    // A unit of its own, separate from the batch, so no batch should be pending here. Nothing is
    // committed until the whole year is written.
    kv::db::UnitOfWork unit(kv::core::sessionConnection());
    kv::db::Transaction& t = unit.transaction();
    for (int m = 1; m <= 12; ++m) {
        const QVariantMap p{{QStringLiteral("D"), QDate(2025, m, 5)}, {QStringLiteral("M"), m}};
        // The filter keeps to keys from 10 up, where the generated students begin. Twelve rounds
        // over 12000 students make 144000 invoices, numbered like B3-10 for March and student 10.
        Query::execute(t, QStringLiteral("INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS, STUD_GRAMATV) "
                                         "SELECT ISN, :D, 'B' || :M || '-' || ISN, 0 FROM N_STUDENTS WHERE ISN >= 10"),
                       p);
        // Students whose key divides by 3 get no payments: 10 and 11 do, 12 does not. The 121
        // matches the invoice line below, 100 plus 21.
        Query::execute(t, QStringLiteral("INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, APMAKSVEIDS, SUMMA, "
                                         "PARPALIKUMS, STUD_GRAMATV) SELECT ISN, :D, 'M' || :M, 0, 0, 121, 0 "
                                         "FROM N_STUDENTS WHERE ISN >= 10 AND MOD(ISN, 3) > 0"),
                       p);
    }
    // Adds a line to every invoice header in the table, not just this year's, so call it once and
    // on a database without earlier invoices.
    Query::execute(t, QStringLiteral("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, CENA, DAUDZUMS, NODOKLIS, ATLAIDE) "
                                     "SELECT ISN, 100, 1, 21, 0 FROM O_PAVOUT_HD"));
    unit.commit();
}

QStringList StudentFileLines(const College& college, int count, int firstCode)
{
    QStringList out;
    for (int n = 0; n < count; ++n) {
        // Codes and names follow firstCode, the other fields follow n. The generated students used
        // numbers from 0, so with 12000 of them firstCode should be at least 12000 to give new
        // personal codes.
        const int i = firstCode + n;
        const bool female = i % 2;
        const int p = n % college.programmes.size();
        // Fields are known by position alone, so the order and the number of values must stay as
        // they are, and no value may contain a semicolon, since nothing is quoted when they are
        // joined.
        QStringList f;
        f << personalCode(i) << firstName(i / 2, female) << surname(i, female)
          << college.districtNames[n % college.districtNames.size()] << QStringLiteral("Jelgava")
          << QStringLiteral("Lielā iela %1").arg(n % 90) << QStringLiteral("LV-30%1").arg(n % 100, 2, 10, QChar(u'0'))
          << QString::number(female ? 1 : 0) << QStringLiteral("latvietis") << QStringLiteral("Latvijas")
          << QStringLiteral("2%1").arg(9000000 + n) << QStringLiteral("jauns%1@example.lv").arg(n)
          << QDate(2005, 1, 1).addDays(n % 700).toString(QStringLiteral("dd.MM.yyyy")) << QStringLiteral("0")
          << QStringLiteral("Jelgavas Valsts ģimnāzija") << QStringLiteral("2024") << QStringLiteral("S-%1").arg(n)
          << QString::number(college.programmes[p]) << QStringLiteral("1") << QStringLiteral("%1-1A").arg(p + 1)
          << (n % 3 ? QStringLiteral("Nē") : QStringLiteral("Jā")) << QStringLiteral("%1-i/2025").arg(p + 1)
          << QStringLiteral("01.09.2025") << QStringLiteral("0") << QStringLiteral("1") << QStringLiteral("L-N%1").arg(n)
          << QStringLiteral("25.08.2025") << QStringLiteral("0") << QStringLiteral("LV 85, MAT 70")
          << QStringLiteral("Latvija");
        out << f.join(u';');
    }
    return out;
}

} // namespace kv::bench
