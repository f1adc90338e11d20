#include "StateFixture.h"

#include "core/Rights.h"
#include "core/WindowGuard.h"
#include "platform/settings/Settings.h"
#include "statereports/TExportVIIS.h"
#include "statereports/ViisExport.h"
#include "support/FolderWatch.h"
#include "support/ProgramWait.h"
#include "support/RefusedWrites.h"
#include "support/SmallDisk.h"
#include "support/Workstation.h"

#include <QComboBox>
#include <QCoreApplication>
#include "core/ui/DateField.h"
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

using namespace kv::statereports;
using namespace kv::statereports::test;

namespace {

const QByteArray kBom("\xEF\xBB\xBF");

QByteArray Crlf(const QStringList& lines)
{
    QByteArray out;
    for (const QString& l : lines)
        out += l.toUtf8() + "\r\n";
    return out;
}

// Semesters, students of two groups and years, orders and invoice
// templates: each student shows a different rule of the five files.
class ViisTest : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        exec("UPDATE N_STUDPROGR SET LICENCES_NR = 'L-41', STUD_LIMENIS = 4, KLASIFNOS = 'Programmētājs' WHERE ISN = :I",
             {{"I", progA}});
        changeKind2 = kind("PROGRAMMASMAINA");
        p26Kind = kind("VIIS_P_26");
        leaveKind = kind("AKADEMATVALIN_UZ");
        semester("2017/2018 rudens", 1, QDate(2017, 9, 1), QDate(2018, 1, 31), "LV", "2017/2018", progA);
        sem2 = semester("Rudens ā", 1, QDate(2026, 9, 1), QDate(2027, 1, 31), "EN", "2026/2027", progA);
        sem3 = semester("Pavasaris", 2, QDate(2027, 2, 1), QDate(2027, 6, 30), QVariant(), "2027/2028", progB);
    }
    static int semester(const QString& name, int nr, const QDate& from, const QDate& to, const QVariant& language,
                        const QString& year, int prog)
    {
        return insertInto("N_SEMESTRI", {{"GNOS", name}, {"SEMESTRIS", nr}, {"DATUMS_NO", from}, {"DATUMS_LIDZ", to},
                                     {"VALODA", language}, {"MACIBU_GADS", year}, {"ISSTUDPROGR", prog}});
    }
    static QVariantMap chosen(QVariantMap more)
    {
        if (!more.contains("GRUPA"))
            more.insert("GRUPA", "DS-1");
        more.insert("MAC_GADS", "2026/2027");
        return more;
    }
    static void invoice(int st, const char* sum, const QList<int>& months, const QDate& from, int deleted = 0)
    {
        QVariantMap v{{"ISSTUDENTS", st}, {"SUMMA", QString::fromLatin1(sum).toDouble()}, {"DAT_NO", from}, {"DEL_FLAG", deleted}};
        for (int m : months)
            v.insert(QStringLiteral("MENESIS_%1").arg(m), 1);
        insertInto("O_AUTOREKINI", v);
    }
    static QVariantMap signedOn(const QDate& d, int deleted = 0)
    {
        return {{"DATUMS_PARAKSTS", d}, {"DZESTS", deleted}};
    }

    // The whole college of the golden files.
    void college()
    {
        s1 = student("Ilze", chosen({{"VARDS", " Ilze "}, {"UZVARDS", "Ozola"}, {"PERS_KODS", "010190-12345"},
                                     {"STUDAPL_NR", "S-1"}, {"DZIMUMS", 1}, {"DZIM_DAT", QDate(1990, 1, 1)},
                                     {"PASE_VALSTS", "LV"}, {"ISSTUDPROGR", progA}, {"ISSEMESTRIS", sem2},
                                     {"STUDIJU_FINANSEJUMS", 1}, {"STUDIJU_VEIDS", 0}, {"STUDIJU_FORMA", 0},
                                     {"KOPMITNE", "1"}, {"IMATRIK_DAT", QDate(2026, 9, 1)}, {"ERASMUS", 1},
                                     {"ERASMUS_SAK", QDate(2027, 2, 1)}, {"ERASMUS_BEIG", QDate(2027, 6, 30)},
                                     {"ERASMUS_VALSTS_UZ", "Itālija"}, {"ERASMUS_MOBILIT", "M1"},
                                     {"ERASMUS_VEIDS", "Studijas"}, {"ERASMUS_KP", 20}}));
        s2 = student("Hans", chosen({{"VARDS", "Hans;Peter"}, {"UZVARDS", "Müller"}, {"STUDAPL_NR", "S-2"},
                                     {"ARZEMNIEKS", "1"}, {"DZIMUMS", 1}, {"DZIM_DAT", QDate(2000, 5, 6)},
                                     {"PASE_VALSTS", "DE"}, {"ERASMUS", 1}, {"ERASMUS_VALSTS", "Vācija"},
                                     {"ISSTUDPROGR", progB}, {"ISSEMESTRIS", sem3}, {"STUDIJU_FINANSEJUMS", 2},
                                     {"STUDIJU_VEIDS", 1}, {"STUDIJU_FORMA", 3}, {"EKSMATRIK_NR", "E-1"},
                                     {"EKSMATRIK_DAT", QDate(1900, 1, 1)}, {"DIPL_NR", "AB 12345 "},
                                     {"DIPL_IZSN_DATUMS", QDate(2026, 6, 30)}, {"IEPR_VALSTS", "Vācija"}}));
        s3 = student("Zane", chosen({{"PERS_KODS", "020202-22222"}, {"STUDAPL_NR", "S-3"}, {"ISSTUDPROGR", progA},
                                     {"AKAD_ATV", 1}, {"DIPL_NR", "XY"}}));
        s4 = student("Pēteris", chosen({{"UZVARDS", "Kalns"}, {"PERS_KODS", "030303-33333"}, {"STUDAPL_NR", "S-4"},
                                        {"ISSTUDPROGR", progA}, {"ISSEMESTRIS", sem2}, {"AKAD_ATV", 1},
                                        {"STUDIJU_FORMA", 2}, {"IMATRIK_DAT", QDate(2025, 9, 1)}}));
        // another group, another year
        student("Cits", {{"GRUPA", "X"}, {"MAC_GADS", "2026/2027"}, {"ISSTUDPROGR", progA}, {"ISSEMESTRIS", sem2}});
        student("Vecs", {{"GRUPA", "DS-1"}, {"MAC_GADS", "2025/2026"}, {"ISSTUDPROGR", progA}, {"ISSEMESTRIS", sem2}});

        invoice(s1, "50.25", {1, 2}, QDate(2026, 9, 10));
        invoice(s1, "10", {3}, QDate(2027, 3, 1));
        invoice(s1, "999", {1}, QDate(2026, 9, 10), 1);
        // a cancelled programme change is none; a live one gives "MP"
        order(changeKind2, {s1}, QDate(2026, 10, 1), signedOn(QDate(2026, 10, 1), 1));
        order(changeKind2, {s4}, QDate(2026, 10, 5), signedOn(QDate(2026, 10, 5)));
        order(changeKind2, {s2}, QDate(2026, 10, 6), signedOn(QDate(2026, 10, 6)));
        order(p26Kind, {s1}, QDate(2026, 9, 20), signedOn(QDate(2026, 9, 20)));
        order(p26Kind, {s1}, QDate(2026, 11, 2), signedOn(QDate(2026, 11, 2)), QVariant(), 1);
        order(leaveKind, {s4}, QDate(2026, 10, 10), [] {
            QVariantMap h = signedOn(QDate(2026, 10, 10));
            h.insert("DAT_NO", QDate(2026, 10, 11));
            h.insert("DAT_LIDZ", QDate(2027, 10, 10));
            return h;
        }(), QVariant());
        order(leaveKind, {s4}, QDate(2026, 11, 3), [] {
            QVariantMap h = signedOn(QDate(2026, 11, 3));
            h.insert("DAT_NO", QDate(2026, 11, 4));
            h.insert("DAT_LIDZ", QDate(2027, 11, 3));
            return h;
        }(), QVariant(), 1);
    }

    ViisExportResult build(const QStringList& groups = {"DS-1"}, const QString& year = "2026/2027")
    {
        return committed([&](kv::db::Transaction& tr) {
            return BuildViisFiles(tr, {year, groups, QDate(2026, 9, 15)});
        });
    }

    int changeKind2 = 0, p26Kind = 0, leaveKind = 0, sem2 = 0, sem3 = 0;
    int s1 = 0, s2 = 0, s3 = 0, s4 = 0;
};

const QByteArray kSemesters = QByteArray("3343800001;Rudens \xE2;1;01.09.2026;31.01.2027;L-41;;EN;2026/2027\r\n"
                                         "3343800001;Pavasaris;2;01.02.2027;30.06.2027;;;;2027/2028\r\n");

TEST_F(ViisTest, FilesMatchTheirGoldenBytes)
{
    college();
    // the files of a workstation that writes "," before the decimals
    const kv::test::WorkstationPoint workstation(u',');
    const ViisExportResult r = build();
    ASSERT_EQ(r.files.size(), 5);
    QString letters;
    for (const ViisFile& f : r.files)
        letters += f.letter;
    EXPECT_EQ(letters, "SPAED");
    // S: code page 1257, no mark, the chosen year does not restrict it
    EXPECT_EQ(r.files[0].bytes, kSemesters);
    EXPECT_EQ(r.files[1].bytes,
              kBom + Crlf({"010190-12345;S-1;Ilze;Ozola;;;;EN;3343800001;N;;1;L-41;;2026/2027;01.09.2026;;M;P;K;ST;J;"
                           "01.09.2026;;LV;20.09.2026;100,50;110,50",
                           ";S-2;Hans,Peter;Müller;06.05.2000;S;DE;LV;3343800001;J;Vācija;2;;;2026/2027;01.02.2027;;E;N;;EA;"
                           "N;;;Vācija;;0,00;0,00",
                           "030303-33333;S-4;Pēteris;Kalns;;;;EN;3343800001;N;;1;L-41;;2026/2027;01.09.2026;;V;P;V;MP;N;"
                           "01.09.2025;;LV;;0,00;0,00"}));
    // Zane has no signed leave order: empty dates, never a 1899 date
    EXPECT_EQ(r.files[2].bytes, kBom + Crlf({"020202-22222;S-3;3343800001;;;L-41;''",
                                             "030303-33333;S-4;3343800001;11.10.2026;10.10.2027;L-41;''"}));
    EXPECT_EQ(r.files[3].bytes, kBom + Crlf({"010190-12345;S-1;3343800001;L-41;;01.02.2027;30.06.2027;Itālija;M1;Studijas;20",
                                             ";S-2;3343800001;;;;;;;;"}));
    EXPECT_EQ(r.files[4].bytes, kBom + Crlf({";S-2;3343800001;AB ;12345;30.06.2026;;;;I;;;;;;;nav;''",
                                             "020202-22222;S-3;3343800001;XY;;;4;L-41;;I;;;;;;;Programmētājs;''"}));
    // the separator inside a name was cleaned and the student named
    EXPECT_EQ(r.cleaned, QStringList{"S-2 Müller: vārds"});
}

// The message after the export names whose values were cleaned as the files
// show them (no box, no broken line), each student once however many of
// their values and files were cleaned.
TEST_F(ViisTest, CleanedValuesNameEachOwnerOnceAsTheFilesShowThem)
{
    semester("Ziema\t2", 3, QDate(2027, 1, 1), QDate(2027, 1, 31), "LV", "2026/2027", progA);
    // in the students', leave, exchange and diploma files alike
    student("Anna", chosen({{"VARDS", "Anna\nMarija"}, {"UZVARDS", "Kļava\vOzola"}, {"STUDAPL_NR", "S\t9"},
                            {"PERS_KODS", "040404-44444"}, {"ISSTUDPROGR", progA}, {"ISSEMESTRIS", sem2},
                            {"AKAD_ATV", 1}, {"ERASMUS", 1}, {"DIPL_NR", "CD 7"}}));
    const ViisExportResult r = build();
    for (const ViisFile& f : r.files.mid(1))
        EXPECT_TRUE(QString::fromUtf8(f.bytes).contains("040404-44444;S 9;")) << f.letter.toLatin1();
    EXPECT_EQ(r.cleaned, (QStringList{"semestris Ziema 2: semestra nosaukums",
                                      "S 9 Kļava Ozola: studenta apliecības numurs, vārds, uzvārds"}));
}

// The two amounts of the students' file take the workstation's decimal
// separator, as every other amount the program writes.
TEST_F(ViisTest, AmountsTakeTheWorkstationsSeparator)
{
    college();
    for (const QChar point : {QChar(u','), QChar(u'.')}) {
        const kv::test::WorkstationPoint workstation(point);
        const QString students = QString::fromUtf8(build().files[1].bytes);
        const QStringList fields = students.section(QStringLiteral("\r\n"), 0, 0).split(u';');
        ASSERT_EQ(fields.size(), 28) << students.toStdString();
        EXPECT_EQ(fields.mid(26), QStringList({QStringLiteral("100") + point + QStringLiteral("50"),
                                               QStringLiteral("110") + point + QStringLiteral("50")}));
    }
}

TEST_F(ViisTest, NoChosenStudentGivesMarksOnly)
{
    college();
    const ViisExportResult r = build({"Nav tādas"});
    ASSERT_EQ(r.files.size(), 5);
    EXPECT_EQ(r.files[0].bytes, kSemesters);
    for (int i = 1; i < 5; ++i)
        EXPECT_EQ(r.files[i].bytes, kBom) << r.files[i].letter.toLatin1();
    // a group of empty text is not the null group
    student("Tukšs", chosen({{"GRUPA", ""}, {"ISSTUDPROGR", progA}, {"ISSEMESTRIS", sem2}, {"STUDAPL_NR", "S-9"}}));
    student("Nulle", chosen({{"GRUPA", QVariant()}, {"ISSTUDPROGR", progA}, {"ISSEMESTRIS", sem2}, {"STUDAPL_NR", "S-8"}}));
    const QByteArray p = build({""}).files[1].bytes;
    EXPECT_TRUE(p.contains(";S-9;"));
    EXPECT_FALSE(p.contains(";S-8;"));
}

TEST_F(ViisTest, ProgrammeChangeCountsOnlyLiveSignedOrders)
{
    const int s = student("Ance", {});
    const int t = student("Baiba", {});
    const int u = student("Cēsis", {});
    order(changeKind2, {s}, QDate(2026, 10, 1), signedOn(QDate(2026, 10, 1)));
    order(changeKind2, {t}, QDate(2026, 10, 2), signedOn(QDate(2026, 10, 2)), QVariant(), 1); // line cancelled
    order(changeKind2, {u}, QDate(2026, 10, 3));                                           // a draft: not signed
    struct Case {
        int student;
        QDate since;
        bool expected;
    } cases[] = {
        {s, QDate(2026, 9, 30), true}, {s, QDate(2026, 10, 1), false},
        {t, QDate(2000, 1, 1), false}, {u, QDate(2000, 1, 1), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(committed([&](kv::db::Transaction& tr) { return HasProgrammeChangeSince(tr, c.student, c.since); }),
                  c.expected)
            << c.student << ' ' << c.since.toString().toStdString();
}

// The files name students and their personal codes, and the folder may be
// one others can write into: nothing of a file stands there under another
// name before it is whole (a link planted under such a name is not
// followed), every file is owner-only whatever the mask, and a run that
// fails leaves nothing of itself behind.
TEST_F(ViisTest, WritesAllFilesOwnerOnlyOrNone)
{
    college();
    const ViisExportResult r = build();
    const QString folder = tempPath("viis");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QDir().mkpath(tempPath("cits")));
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    QStringList targets;
    for (const ViisFile& f : r.files) {
        targets << QFileInfo(ViisFileName(folder, f.letter, "2026/2027")).fileName();
        // where a file written beside its target under a fixed name would go
        ASSERT_TRUE(QFile::link(tempPath("cits/" + targets.last()), ViisFileName(folder, f.letter, "2026/2027") + ".tmp"));
    }
    // an older S file is replaced only by a whole new one
    QFile old(ViisFileName(folder, u'S', "2026/2027"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("vecs");
    old.close();
    {
        kv::test::FolderWatch watch(folder);
        ASSERT_TRUE(watch.isWatching());
        const kv::test::NoFileMask noMask;
        ASSERT_EQ(WriteViisFiles(folder, "2026/2027", r.files), QString());
        // only the files' own names appear (from a private folder on another
        // disk, a new owner-only file beside each takes its place)
        static const QRegularExpression beside(QStringLiteral("^\\..+\\.kvtmp$"));
        for (const QString& name : watch.names())
            EXPECT_TRUE(targets.contains(name) || beside.match(name).hasMatch()) << name.toStdString();
    }
    EXPECT_EQ(QDir(tempPath("cits")).entryList(QDir::Files | QDir::Hidden), QStringList{});
    for (const ViisFile& f : r.files) {
        const QString path = ViisFileName(folder, f.letter, "2026/2027");
        EXPECT_EQ(kv::test::FileMode(path), 0600) << path.toStdString();
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        EXPECT_EQ(in.readAll(), f.bytes) << path.toStdString();
        EXPECT_TRUE(QFileInfo(path + ".tmp").isSymLink());
    }
    // read back by an independent reader: Python's own code pages
    QProcess py;
    py.start("python3", {"-c",
                         "import sys,csv\n"
                         "d=sys.argv[1]\n"
                         "s=open(d+'/S2026_2027.csv',encoding='cp1257',newline='').read()\n"
                         "p=open(d+'/P2026_2027.csv',encoding='utf-8-sig',newline='').read()\n"
                         "rows=list(csv.reader(p.splitlines(),delimiter=';'))\n"
                         "print(s.splitlines()[0].split(';')[1], len(rows), set(len(r) for r in rows), rows[1][3], sep='|')\n",
                         folder});
    ASSERT_TRUE(kv::test::WaitFinished(py));
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), "Rudens ā|3|{28}|Müller");

    EXPECT_EQ(WriteViisFiles(tempPath("nav"), "2026/2027", r.files).left(9), "Katalogs ");

    // A run that fails names the file, and leaves nothing of itself in the
    // user's private folder (one of this test's own) or beside the targets.
    struct OwnTemp {
        QByteArray old = qgetenv("TMPDIR");
        bool had = qEnvironmentVariableIsSet("TMPDIR");
        explicit OwnTemp(const QString& folder)
        {
            QDir().mkpath(folder);
            qputenv("TMPDIR", QFile::encodeName(folder));
        }
        ~OwnTemp()
        {
            if (had)
                qputenv("TMPDIR", old);
            else
                qunsetenv("TMPDIR");
        }
    } temp(tempPath("tmp"));
    const auto own = kv::settings::privateTempFolder();
    ASSERT_TRUE(own);
    const QString privateFolder = *own;
    ASSERT_TRUE(privateFolder.startsWith(tempPath("tmp/kolvara-"))) << privateFolder.toStdString();
    const QString ownFallback = QDir(kv::settings::dataFolder()).filePath("Temp");
    const QString e = ViisFileName(folder, u'E', "2026/2027"), d = ViisFileName(folder, u'D', "2026/2027");
    const auto leftovers = [&] {
        QStringList out = QDir(privateFolder).entryList(QDir::Files | QDir::Hidden);
        for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (!targets.contains(name) && !name.endsWith(".tmp"))
                out << name;
        return out;
    };
    // an older S file and no D file: no run that fails writes D
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("vecs");
    old.close();
    ASSERT_TRUE(QFile::remove(d));
    const struct {
        const char* what;
        std::function<bool()> prepare;
        QString said;        // the message, naming the file
        QByteArray sAfter;   // the S file after the run
    } failures[] = {
        // the private folder takes no file: nothing is put in place
        {"no private folder",
         [&] {
             QFile blocker(privateFolder), fallback(ownFallback);
             return QDir(privateFolder).removeRecursively() && blocker.open(QIODevice::WriteOnly)
                 && QDir().mkpath(kv::settings::dataFolder()) && fallback.open(QIODevice::WriteOnly);
         },
         QStringLiteral("Fails %1 nav izveidots: privātajā pagaidu mapē nevar izveidot failu.")
             .arg(ViisFileName(folder, u'S', "2026/2027")),
         "vecs"},
        // a folder stands under the E file's name: the files before it are in
        // place, the one after it is dropped, and the message says which
        {"E cannot be replaced",
         [&] {
             return QFile::remove(privateFolder) && QFile::remove(ownFallback) && QFile::remove(e)
                 && QDir().mkpath(e + "/blocked");
         },
         QStringLiteral("Failu \"%1\" neizdevās ierakstīt (%2) !!!\n"
                        "Jau ierakstīti faili: S2026_2027.csv, P2026_2027.csv, A2026_2027.csv.\n"
                        "Nav ierakstīti: E2026_2027.csv, D2026_2027.csv.")
             .arg(e, QString::fromLocal8Bit(std::strerror(EISDIR))),
         r.files[0].bytes},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.what);
        ASSERT_TRUE(f.prepare());
        const QString error = WriteViisFiles(folder, "2026/2027", r.files);
        EXPECT_EQ(error, f.said);
        EXPECT_EQ(leftovers(), QStringList{});
        EXPECT_FALSE(QFileInfo::exists(d));
        QFile again(ViisFileName(folder, u'S', "2026/2027"));
        ASSERT_TRUE(again.open(QIODevice::ReadOnly));
        EXPECT_EQ(again.readAll(), f.sAfter);
    }
}

// VIIS files the system will not write are told by the system's reason,
// naming the file (a file-size limit, met first where the file is written
// whole in the private folder, goes with the file wherever it is written);
// the earlier file stays as it was and nothing is left beside it, nor in the
// private folder.
TEST_F(ViisTest, FilesNotWrittenAreToldByTheSystemsReason)
{
    const QList<ViisFile> files{{u'S', QByteArray("S;Rudens;2026/2027;\r\n").repeated(4)},
                                {u'P', kBom + QByteArray("P;Ābele;010101-11111;\r\n").repeated(4)}};
    const auto own = kv::settings::privateTempFolder();
    ASSERT_TRUE(own);
    QString error;
    kv::test::eachRefusedWrite(
        tempPath("atteikts"), QStringLiteral("S2026_2027.csv"),
        [&](kv::test::RefusedWriteStage& stage) { ASSERT_EQ(ViisFileName(stage.folder(), u'S', "2026/2027"), stage.target()); },
        [&](kv::test::RefusedWriteStage& stage) { error = WriteViisFiles(stage.folder(), "2026/2027", files); },
        [&](const kv::test::RefusedWrite& c, kv::test::RefusedWriteStage& stage) {
            if (c.kind == kv::test::Refused::FolderIsFile) {
                EXPECT_EQ(error, QStringLiteral("Katalogs \"%1\" nav atrasts.").arg(stage.folder()));
            } else {
                EXPECT_EQ(error, stage.said());
            }
            EXPECT_EQ(QDir(*own).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList());
        });
}

// The files are written whole first in the user's private temporary folder:
// when that folder's disk refuses them (full, or mounted read-only), the
// message names that folder with the system's words, not a work file of the
// run; nothing is put in place, and nothing of the run is left there.
TEST_F(ViisTest, APrivateFolderThatTakesNoFileIsNamed)
{
    const QList<ViisFile> files{{u'S', QByteArray("S;Rudens;2026/2027;\r\n").repeated(4)},
                                {u'P', kBom + QByteArray("P;Ābele;010101-11111;\r\n").repeated(4)}};
    const QString folder = tempPath("viis");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString s = ViisFileName(folder, u'S', "2026/2027");
    {
        QFile old(s);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("vecs");
    }
    kv::test::SmallDisk disk(tempPath("mazs-tmp"), 64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "a small disk needs root";
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    const bool hadTmp = qEnvironmentVariableIsSet("TMPDIR");
    const auto tmpBack = qScopeGuard([&] {
        if (hadTmp)
            qputenv("TMPDIR", tmpBefore);
        else
            qunsetenv("TMPDIR");
    });
    qputenv("TMPDIR", QFile::encodeName(disk.path()));
    const auto own = kv::settings::privateTempFolder();
    ASSERT_TRUE(own);
    ASSERT_TRUE(own->startsWith(disk.path() + u'/')) << own->toStdString();
    const struct {
        const char* what;
        int error;
    } cases[] = {{"a full disk", ENOSPC}, {"a disk mounted read-only", EROFS}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(c.error == ENOSPC ? disk.fill(0) : disk.remount(true));
        const QString error = WriteViisFiles(folder, "2026/2027", files);
        EXPECT_EQ(error, kv::test::folderRefusedText(*own, c.error));
        ASSERT_TRUE(c.error == ENOSPC ? (disk.release(), true) : disk.remount(false));
        EXPECT_EQ(kv::test::fileBytes(s), QByteArray("vecs"));
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QFileInfo(s).fileName()});
        EXPECT_EQ(kv::test::SmallDisk::namesIn(*own), QStringList());
    }
}

TEST_F(ViisTest, WindowChecksRightAndInputsThenExports)
{
    college();
    const QString folder = tempPath("logs");
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        TExportVIIS w;
        // the current study year and today start the inputs
        EXPECT_EQ(w.cmbMacGads->currentText(), "2026/2027");
        EXPECT_EQ(w.dtIepExpDatums->date(), QDate(2026, 12, 13));
        w.show();
        ASSERT_EQ(w.chkGrupas->count(), 2); // "DS-1", "X"
        w.btExport->click();
        EXPECT_EQ(prompts.lastMessage(), "Nav izvēlēts katalogs !!!");
        prompts.files.push_back(folder);
        w.btExpFails->click();
        EXPECT_EQ(w.shVIISDir->text(), folder);
        w.btExport->click();
        EXPECT_EQ(prompts.lastMessage(), "Nav izvēlētas grupas !!!");
        EXPECT_TRUE(QDir(folder).isEmpty());
        w.chkGrupas->findItems("DS-1", Qt::MatchExactly).first()->setCheckState(Qt::Checked);
        w.dtIepExpDatums->setDate(QDate(2026, 9, 15));
        w.btExport->click();
        EXPECT_TRUE(prompts.lastMessage().startsWith("Faili izveidoti !!!\n" + QDir(folder).absolutePath() + "\n"))
            << prompts.lastMessage().toStdString();
        EXPECT_TRUE(prompts.lastMessage().contains("S-2 Müller: vārds"));
        EXPECT_EQ(QDir(folder).entryList({"*.csv"}, QDir::Files).size(), 5);
        w.close();
    }
    // the folder and the date come back on the next run
    TExportVIIS again;
    EXPECT_EQ(again.shVIISDir->text(), folder);
    EXPECT_EQ(again.dtIepExpDatums->date(), QDate(2026, 9, 15));

    // a user without the export's own right is turned away before any data
    kv::core::MainFormDati().UserName = QStringLiteral("ANNA");
    kv::core::MainFormDati().UserRights = kv::core::RightsEntry(QStringLiteral("24"), true, true, true, true);
    prompts.messages.clear();
    TExportVIIS refused;
    refused.show();
    EXPECT_EQ(prompts.lastMessage(), kv::core::NoRightMessage());
    QCoreApplication::processEvents();
    EXPECT_FALSE(refused.isVisible());
    EXPECT_EQ(refused.chkGrupas->count(), 0);
    refused.btExport->click();
    EXPECT_EQ(prompts.lastMessage(), kv::core::NoRightMessage());
}

} // namespace
