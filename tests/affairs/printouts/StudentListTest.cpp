#include "PrintoutFixture.h"

#include "affairs/printouts/StudentPrintouts.h"
#include "affairs/printouts/TPrStudentuSaraksts.h"
#include "core/StudentListSql.h"
#include "platform/workbook/XlsxReader.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/Python3.h"
#include "support/RefusedWrites.h"
#include "support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace kv::affairs;
using namespace kv::affairs::test;
using kv::core::StudentListOrderBy;

namespace {

class StudentList : public PrintoutTest {
protected:
    void SetUp() override
    {
        PrintoutTest::SetUp();
        zarins = student("Jānis", "Zariņš", {{"GRUPA", "B"}, {"TELEFONS", "29111111"}, {"E_MAIL", "janis@example.lv"},
                                             {"PERS_KODS", "111111-11111"}});
        cakste = student("Ilze", "Čakste", {{"GRUPA", "A"}, {"TELEFONS", "29222222"}, {"KURSS", 1}});
        cers = student("Andris", "Cers", {{"AKAD_ATV", 1}, {"GRUPA", "C"}});
        abols = student("Kārlis", "Ābols", {{"AKAD_ATV", 1}}); // the record says leave, no order confirms it
        sils = student("Marta", "Sils", {{"EKSMATRIK_NR", "E-1"}, {"GRUPA", "A2"}});
        student("Bez", "Programmas", {{"ISSTUDPROGR", 0}});
        order(orderKind("AKADEMATVALIN_UZ"), cers, "R-1", QDate(2023, 10, 2));
    }
    Document print(const QString& filter, int status, const QString& sort = {})
    {
        previews.clear();
        PrintStudentList(filter, sort, status);
        return previews.value(0);
    }
    int zarins = 0, cakste = 0, cers = 0, abols = 0, sils = 0;
};

} // namespace

TEST_F(StudentList, StatusFilterListAndSortChooseTheRows)
{
    const QString both = QStringLiteral("%1, %2").arg(sils).arg(cakste);
    const struct {
        QString filter;
        int status;
        QString sort;
        QStringList names;
    } cases[] = {
        {{}, 3, {}, {"Ābols Kārlis", "Cers Andris", "Čakste Ilze", "Sils Marta", "Zariņš Jānis"}},
        {{}, 0, {}, {"Čakste Ilze", "Zariņš Jānis"}},
        {{}, 1, {}, {"Sils Marta"}},
        {{}, 2, {}, {"Cers Andris"}}, // Ābols: the record alone does not make leave
        {both, 3, {}, {"Čakste Ilze", "Sils Marta"}},
        {{}, 3, "N_STUDENTS.GRUPA", {"Čakste Ilze", "Sils Marta", "Zariņš Jānis", "Cers Andris", "Ābols Kārlis"}},
        {{}, 3, "n_students.vards COLLATE win1257_lv,  N_STUDENTS.UZVARDS collate WIN1257_LV",
         {"Cers Andris", "Čakste Ilze", "Zariņš Jānis", "Ābols Kārlis", "Sils Marta"}},
        {{}, 0, "N_STUDENTS.VARDS DESC", {"Čakste Ilze", "Zariņš Jānis"}}, // not a sort the list offers
    };
    for (const auto& c : cases) {
        const Document doc = print(c.filter, c.status, c.sort);
        EXPECT_EQ(namedTexts(doc, "ShFIO"), c.names) << c.status << " " << c.sort.toStdString();
        QStringList numbers;
        for (int i = 1; i <= c.names.size(); ++i)
            numbers << QString::number(i);
        EXPECT_EQ(namedTexts(doc, "Nr"), numbers); // only the kept rows are counted
    }
    EXPECT_EQ(StudentListOrderBy("N_STUDENTS.KURSS,  N_STUDENTS.GRUPA"), " ORDER BY N_STUDENTS.KURSS, N_STUDENTS.GRUPA");
    EXPECT_EQ(StudentListOrderBy("N_STUDENTS.ISN; DELETE FROM N_STUDENTS"),
              " ORDER BY N_STUDENTS.UZVARDS, N_STUDENTS.VARDS");

    // a key list that is not whole numbers reaches no statement and prints nothing
    EXPECT_TRUE(print(QStringLiteral("%1) OR (1=1").arg(zarins), 3).pages.isEmpty());
    EXPECT_EQ(prompts.lastMessage(), "Nav neviena studenta, kas atbilst saraksta atlasei !!!");
}

TEST_F(StudentList, LongValuesWrapOrAreCutAtTheirColumn)
{
    const QString surname = QString(100, u'Ž').replace(10, 1, u' ');
    const QString first = QString(99, u'Ā');
    const int longOne = student(first, surname, {{"TELEFONS", QString(30, u'9')}, {"E_MAIL", QString(80, u'e') + "@example.lv"},
                                                 {"GRUPA", QString(20, u'G')}});
    ASSERT_EQ((surname + u' ' + first).size(), 200);
    const Document doc = print(QString::number(longOne), 3);
    ASSERT_EQ(doc.pageCount(), 1);
    expectTextsKeepToTheirCells(doc);
    // the name is wrapped whole over several lines; the row grows to hold it
    const auto* name = doc.pages[0].findNamed("ShFIO");
    ASSERT_NE(name, nullptr);
    EXPECT_GT(name->lines.size(), 3);
    EXPECT_EQ(QString(name->lines.join(QString())).remove(u' '), QString(surname + first).remove(u' '));
    // a cut cell keeps its start
    const auto* mail = doc.pages[0].findNamed("E_MAIL");
    ASSERT_NE(mail, nullptr);
    ASSERT_EQ(mail->lines.size(), 1);
    EXPECT_TRUE(mail->lines[0].startsWith("eeee"));
    EXPECT_LT(mail->lines[0].size(), mail->text.size());
}

TEST_F(StudentList, PagesCarryTheHeaderAndTheWorkbookTheRows)
{
    for (int i = 0; i < 60; ++i)
        student("Students", QStringLiteral("Dzenis%1").arg(i, 2, 10, QChar(u'0')), {{"IMATRIK_NR", "I-9"}});
    const Document doc = print({}, 0);
    ASSERT_GE(doc.pageCount(), 2);
    for (int p = 0; p < doc.pageCount(); ++p) {
        const auto& page = doc.pages[p];
        EXPECT_EQ(page.orientation, QPageLayout::Landscape);
        EXPECT_EQ(page.findNamed("ORGNOS")->text, "Rīgas Biznesa koledža");
        EXPECT_EQ(page.findNamed("Drukats")->text, "Drukāts : 15.03.2024 09:30");
        EXPECT_EQ(page.findNamed("Lappuse")->text, QStringLiteral("Lappuse : %1").arg(p + 1));
        EXPECT_NE(page.find("Uzvārds, Vārds"), nullptr); // the column header on every page
    }
    EXPECT_NE(doc.pages[0].find("Studentu saraksts"), nullptr);
    EXPECT_EQ(doc.pages[1].find("Studentu saraksts"), nullptr); // the title only once
    EXPECT_EQ(namedTexts(doc, "Nr").last(), "62");

    const QString path = QDir(kv::core::MainFormDati().ReportOutDir).filePath("StudentuSaraksts.xlsx");
    const auto sheets = kv::workbook::readXlsx(path);
    ASSERT_EQ(sheets.size(), 1);
    const auto& sheet = sheets.first();
    EXPECT_EQ(sheet.name, "Sheet");
    ASSERT_EQ(sheet.rowCount(), 63);
    QStringList header;
    for (int c = 0; c < sheet.columnCount(); ++c)
        header << sheet.cell(0, c).text;
    EXPECT_EQ(header, (QStringList{"UZVĀRDS", "VĀRDS", "PERSONAS_KODS", "STUDIJU_PROGRAMMA", "KURSS", "GRUPA",
                                   "TELEFONS", "E_MAIL"}));
    QStringList first, last;
    for (int c = 0; c < 8; ++c) {
        first << sheet.cell(1, c).text;
        last << sheet.cell(62, c).text;
    }
    EXPECT_EQ(first, (QStringList{"Čakste", "Ilze", "010203-12345", "DS", "1", "A", "29222222", ""}));
    EXPECT_EQ(sheet.cell(1, 7).type, kv::workbook::XlsxCell::Type::Empty); // no e-mail: an empty cell
    EXPECT_EQ(last, (QStringList{"Zariņš", "Jānis", "111111-11111", "DS", "2", "B", "29111111", "janis@example.lv"}));
}

// The workbook holds personal codes: whatever the user's mask, it is readable
// by its owner alone, also when it replaces a file others could read.
TEST_F(StudentList, WorkbookWithPersonalCodesIsOwnerOnly)
{
    const QString path = QDir(kv::core::MainFormDati().ReportOutDir).filePath("StudentuSaraksts.xlsx");
    {
        kv::test::NoFileMask noMask;
        {
            QFile old(path);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("vecs");
        }
        ASSERT_EQ(kv::test::FileMode(path), 0666);
        print(QString::number(zarins), 3);
    }
    EXPECT_EQ(kv::test::FileMode(path), 0600);
    const QStringList rows = kv::test::RunPython3(
        "import sys, openpyxl\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "for row in ws.iter_rows(values_only=True):\n"
        "    print('|'.join('' if v is None else str(v) for v in row))\n",
        {path});
    EXPECT_EQ(rows, (QStringList{"UZVĀRDS|VĀRDS|PERSONAS_KODS|STUDIJU_PROGRAMMA|KURSS|GRUPA|TELEFONS|E_MAIL",
                                 "Zariņš|Jānis|111111-11111|DS|2|B|29111111|janis@example.lv"}));
}

// The list's workbook the system does not take is told in the one box with
// the system's reason, naming the file, and the earlier file stays.
TEST_F(StudentList, AWorkbookNotWrittenIsToldByTheSystemsReasonInTheBox)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    kv::test::eachRefusedWrite(
        base.path(), "StudentuSaraksts.xlsx",
        [](kv::test::RefusedWriteStage& stage) { kv::core::MainFormDati().ReportOutDir = stage.folder(); },
        [this](kv::test::RefusedWriteStage&) {
            prompts.messages.clear();
            print(QString::number(zarins), 3);
        },
        [this](const kv::test::RefusedWrite&, kv::test::RefusedWriteStage& stage) {
            kv::test::expectToldOnce(prompts, QStringLiteral("Darbgrāmatu \"StudentuSaraksts.xlsx\" neizdevās ierakstīt !!!\n")
                                                  + stage.said());
            EXPECT_EQ(prompts.messages[0].detail, QString());
        });
}

// A college's whole list, whose workbook a file-size limit above the
// finished file's size but below its sheet's cuts on the way (the workbook
// library writes each part to a file of its own first), is told in the one
// box by the system's reason, and the earlier workbook stays as it was.
TEST_F(StudentList, AWorkbookCutOnItsWayIsToldAndTheEarlierKept)
{
    studentsOfOneName(2000);
    const QString folder = kv::core::MainFormDati().ReportOutDir;
    const QString path = QDir(folder).filePath("StudentuSaraksts.xlsx");
    print(QString(), 3);
    ASSERT_EQ(kv::test::WorkbookRows(path).size(), 1 + 2000 + 5);
    const QByteArray earlier = kv::test::fileBytes(path);
    const qint64 limit = kv::test::LimitBetweenFileAndPart(path);
    ASSERT_GT(limit, 0);
    const QStringList before = kv::test::SmallDisk::namesIn(folder);
    prompts.messages.clear();
    {
        kv::test::FileSizeLimit limited{rlim_t(limit)};
        ASSERT_TRUE(limited.isSet());
        print(QString(), 3);
    }
    kv::test::expectToldOnce(prompts, QStringLiteral("Darbgrāmatu \"StudentuSaraksts.xlsx\" neizdevās ierakstīt !!!\n")
                                          + kv::test::refusedText(path, EFBIG));
    EXPECT_EQ(kv::test::fileBytes(path), earlier);
    EXPECT_EQ(kv::test::SmallDisk::namesIn(folder), before);
}
