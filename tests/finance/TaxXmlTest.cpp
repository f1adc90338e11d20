#include "FinanceFixture.h"

#include "core/Amounts.h"

#include "finance/TaxXml.h"
#include "finance/TFinAtsk.h"
#include "platform/codepage/Cp1257.h"
#include "support/Python3.h"
#include "support/RefusedWrites.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include "core/ui/DateField.h"
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <QDir>

#include <memory>

using namespace kv::finance;

class TaxXmlTest : public kv::test::FinanceTest {
protected:
    static void payment(int s, const QDate& date, const QString& amount, const QVariant& payer, int type = 0,
                        int kind = 0)
    {
        exec("INSERT INTO O_APMAKS_HD (ISSTUDENTS, DATUMS, NUMURS, APMAKSVEIDS, SUMMA, PARPALIKUMS, STUD_GRAMATV, "
             "MAKSAT_REGNR) VALUES (:S, :D, 'P', :T, 0, :A, :K, :R)",
             {{"S", s}, {"D", date}, {"T", type}, {"A", Money(cents(amount))}, {"K", kind}, {"R", payer}});
    }
};

namespace {

// The document read back by Python's XML parser (expat, with its own
// Windows-1257 decoder): "NmrKods|TaksGads" then one line per R element.
QStringList parsedByPython(const QString& path)
{
    return kv::test::RunPython3(QStringLiteral("import sys, xml.etree.ElementTree as E\n"
                                "r = E.parse(sys.argv[1]).getroot()\n"
                                "print(r.tag + '|' + r.findtext('NmrKods') + '|' + r.findtext('TaksGads'))\n"
                                "for x in r.find('Tab').findall('R'):\n"
                                "    print('|'.join(x.findtext(n) for n in ('PersonasKods', 'VardsUzvards', 'Summa', 'SamKods')))\n"
                                "f = r.find('Fails')\n"
                                "print('Fails|' + repr(f.findtext('DokDatnesNos')) + '|' + repr(f.findtext('DokDatne')))\n"),
                                {path});
}

} // namespace

// The file as the tax authority's system takes it, byte for byte: declared
// and encoded Windows-1257, no byte-order mark, CR LF, tabs, the decimal
// separator the workstation uses, escaped special characters; and read back
// by an independent XML parser.
TEST_F(TaxXmlTest, BytesAsTheGoldenFileAndParsedBack)
{
    const int a = student("01010--11111", "Ābele & <Co>");
    payment(a, QDate(2023, 2, 1), "100.50", QVariant());
    payment(a, QDate(2023, 3, 1), "20", "");          // empty payer: the student's own, one group
    payment(a, QDate(2023, 4, 1), "-5", "0101-011111"); // a refund of the student's own, same group
    payment(a, QDate(2023, 5, 1), "300", "4000-3 ");    // the employer
    payment(a, QDate(2023, 6, 1), "300", "40003");      // the same employer, written otherwise
    payment(a, QDate(2023, 7, 1), "999", QVariant(), 2); // a debt cancellation: no money paid
    payment(a, QDate(2023, 7, 2), "555", QVariant(), 2, 1); // of the accounting kind neither
    payment(a, QDate(2023, 8, 1), "888", QVariant(), 0, 1); // an accounting payment: money paid, the student's own
    payment(a, QDate(2022, 12, 31), "777", QVariant()); // another year
    const int k = student("030303-33333", QString::fromUtf8("Kļava\x0BOzola")); // a vertical tab from a pasted name
    payment(k, QDate(2023, 9, 1), "-12.30", QVariant()); // only a refund: a negative total
    const int f = student("020202-22222", "Foreign");
    exec("UPDATE N_STUDENTS SET ARZEMNIEKS='1' WHERE ISN=:S", {{"S", f}});
    payment(f, QDate(2023, 2, 1), "50", QVariant());

    const TaxXmlResult xml = TaxPaymentsXml(tr(), 2023, "LV9000", u',');
    ASSERT_TRUE(xml.ok()) << xml.refusal.toStdString();
    QFile golden(kv::test::fixturePath(QStringLiteral("finance/DokAIISv1_XML_A.xml")));
    if (qEnvironmentVariableIsSet("KV_WRITE_GOLDEN")) { // to be reviewed by hand before it is committed
        ASSERT_TRUE(golden.open(QIODevice::WriteOnly));
        golden.write(xml.bytes);
        golden.close();
    }
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    EXPECT_EQ(xml.bytes, golden.readAll());
    EXPECT_FALSE(xml.bytes.startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(xml.bytes.count("\r\n"), xml.bytes.count('\n')); // every line ends CR LF
    EXPECT_TRUE(xml.bytes.endsWith("</DokAIISv1>\r\n"));

    const QString path = tempPath("DokAIISv1_XML_A.xml");
    {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(xml.bytes);
    }
    EXPECT_EQ(parsedByPython(path),
              QStringList({QStringLiteral("DokAIISv1|LV9000|2023"),
                           QString::fromUtf8("0101011111|Jānis Ābele & <Co>|1003,50|0101011111"),
                           QString::fromUtf8("0101011111|Jānis Ābele & <Co>|600,00|40003"),
                           QString::fromUtf8("03030333333|Jānis Kļava Ozola|-12,30|03030333333"),
                           QStringLiteral("Fails|''|''")}));
}

TEST_F(TaxXmlTest, AYearWithoutPaymentsHasAnEmptyTableOnTwoLines)
{
    const TaxXmlResult xml = TaxPaymentsXml(tr(), 2019, "LV9000", u'.');
    ASSERT_TRUE(xml.ok());
    EXPECT_EQ(xml.bytes,
              QByteArray("<?xml version=\"1.0\" encoding=\"Windows-1257\"?>\r\n"
                         "<DokAIISv1 xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                         "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\r\n"
                         "\t<NmrKods>LV9000</NmrKods>\r\n"
                         "\t<TaksGads>2019</TaksGads>\r\n"
                         "\t<Tab>\r\n"
                         "\t</Tab>\r\n"
                         "\t<Fails>\r\n"
                         "\t\t<DokDatnesNos></DokDatnesNos>\r\n"
                         "\t\t<DokDatne></DokDatne>\r\n"
                         "\t</Fails>\r\n"
                         "</DokAIISv1>\r\n"));
}

// A text the code page cannot carry is reported with whose it is before
// anything is written; the file is never written with a letter changed.
// (The register's own columns are code page 1257: what comes from outside
// them, as the institution's number handed in here, is checked the same way.)
TEST_F(TaxXmlTest, ATextOutsideTheCodePageIsReportedAndNothingIsMade)
{
    const int a = student("040404-44444", "Ozols");
    payment(a, QDate(2023, 2, 1), "10", QVariant());
    const TaxXmlResult xml = TaxPaymentsXml(tr(), 2023, QString::fromUtf8("LV9000-Ж"), u'.');
    EXPECT_FALSE(xml.ok());
    EXPECT_TRUE(xml.bytes.isEmpty());
    EXPECT_TRUE(xml.refusal.startsWith("XML failu neveidoju")) << xml.refusal.toStdString();
    EXPECT_TRUE(xml.refusal.contains(QString::fromUtf8("LV9000-Ж"))) << xml.refusal.toStdString();
}

TEST_F(TaxXmlTest, ReportsDialogWritesBothFiles)
{
    const int p = kv::db::Query::insertReturningIsn(tr(), "INSERT INTO N_STUDPROGR (GNOS) VALUES ('Datorika') RETURNING ISN");
    const int a = student("010101-11111", "Ābele");
    exec("UPDATE N_STUDENTS SET ISSTUDPROGR=:P WHERE ISN=:S", {{"P", p}, {"S", a}});
    payment(a, QDate(2023, 2, 1), "10", QVariant());
    commitWork();
    // both go to the user's own report output folder, under their names
    const QString out = kv::core::MainFormDati().ReportOutDir;
    EXPECT_EQ(*kv::finance::TFinAtsk::debtFilePath(), QDir(out).filePath("FinParadi.csv"));
    EXPECT_EQ(*kv::finance::TFinAtsk::taxFilePath(), QDir(out).filePath("DokAIISv1_XML_A.xml"));

    kv::finance::TFinAtsk dialog;
    dialog.Sem_1_DatNo->setDate(QDate(2023, 1, 1));
    dialog.Sem_2_DatLidz->setDate(QDate(2023, 12, 31));
    dialog.rgAtskVeids->button(5)->click();
    dialog.findChild<QPushButton*>("btAtskaite")->click();
    // in this user's report folder (here the test's own), readable by its owner only
    const QString outDir = QDir(kv::core::MainFormDati().ReportOutDir).absolutePath();
    for (const QString& path : {*kv::finance::TFinAtsk::debtFilePath(), *kv::finance::TFinAtsk::taxFilePath()})
        EXPECT_EQ(QFileInfo(path).absolutePath(), outDir) << path.toStdString();
    QFile csv(*kv::finance::TFinAtsk::debtFilePath());
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(kv::cp1257::decode(csv.readAll()).contains("1|Jānis|Ābele|010101-11111||"));
    EXPECT_TRUE(prompts.lastMessage().startsWith("CSV faila veidošana pabeigta."));

    dialog.rgAtskVeids->button(6)->click();
    dialog.findChild<QPushButton*>("btAtskaite")->click();
    QFile xml(*kv::finance::TFinAtsk::taxFilePath());
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    const QString point = kv::core::WorkstationDecimalPoint();
    EXPECT_TRUE(xml.readAll().contains((QStringLiteral("<Summa>10") + point + QStringLiteral("00</Summa>")).toLatin1()));
    // personal codes: readable and writable by the owner alone
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther
        | QFileDevice::WriteOther | QFileDevice::ExeOther;
    for (const QString& path : {*kv::finance::TFinAtsk::debtFilePath(), *kv::finance::TFinAtsk::taxFilePath()}) {
        const QFileDevice::Permissions mode = QFile::permissions(path);
        EXPECT_TRUE(mode.testFlag(QFileDevice::ReadOwner) && mode.testFlag(QFileDevice::WriteOwner)) << path.toStdString();
        EXPECT_FALSE(mode & others) << path.toStdString();
    }

    // the dates are kept for the next showing
    kv::finance::TFinAtsk again;
    EXPECT_EQ(again.Sem_2_DatLidz->date(), QDate(2023, 12, 31));
}

// The debt file and the tax file the system will not write are told in the
// box by the system's reason; each earlier file stays as it was and nothing
// is left beside it.
TEST_F(TaxXmlTest, AFileNotWrittenIsToldByTheSystemsReason)
{
    const int a = student("010101-11111", "Ābele");
    payment(a, QDate(2023, 2, 1), "10", QVariant());
    commitWork();
    const struct {
        const char* what;
        int report;
        QString file;
    } files[] = {
        {"the debt file", 5, QStringLiteral("FinParadi.csv")},
        {"the tax file", 6, QStringLiteral("DokAIISv1_XML_A.xml")},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        std::unique_ptr<kv::finance::TFinAtsk> dialog;
        kv::test::eachRefusedWrite(
            tempPath(QStringLiteral("atteikts-%1").arg(f.report)), f.file,
            [&](kv::test::RefusedWriteStage& stage) {
                kv::core::MainFormDati().ReportOutDir = stage.folder();
                dialog = std::make_unique<kv::finance::TFinAtsk>();
                dialog->Sem_1_DatNo->setDate(QDate(2023, 1, 1));
                dialog->Sem_2_DatLidz->setDate(QDate(2023, 12, 31));
                dialog->rgAtskVeids->button(f.report)->click();
                prompts.messages.clear();
            },
            [&](kv::test::RefusedWriteStage&) { dialog->findChild<QPushButton*>("btAtskaite")->click(); },
            [&](const kv::test::RefusedWrite&, kv::test::RefusedWriteStage& stage) {
                kv::test::expectToldOnce(prompts, stage.said());
            });
    }
}
