#include "FinanceFixture.h"

#include "finance/TaxXml.h"
#include "finance/TFinAtsk.h"
#include "platform/codepage/Cp1257.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>

#include <QXmlStreamReader>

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

TEST_F(TaxXmlTest, ParsedBackEveryPayerAndTotal)
{
    const int a = student("01010--11111", "Ābele & Co");
    payment(a, QDate(2023, 2, 1), "100.50", QVariant());
    payment(a, QDate(2023, 3, 1), "20", "");          // empty payer: the student's own, one group
    payment(a, QDate(2023, 4, 1), "-5", "0101-011111"); // a refund of the student's own, same group
    payment(a, QDate(2023, 5, 1), "300", "4000-3 ");    // the employer
    payment(a, QDate(2023, 6, 1), "300", "40003");      // the same employer, written otherwise
    payment(a, QDate(2023, 7, 1), "999", QVariant(), 2); // a debt cancellation: no tuition paid
    payment(a, QDate(2023, 8, 1), "888", QVariant(), 0, 1); // accounting
    payment(a, QDate(2022, 12, 31), "777", QVariant()); // another year
    const int f = student("020202-22222", "Foreign");
    exec("UPDATE N_STUDENTS SET ARZEMNIEKS='1' WHERE ISN=:S", {{"S", f}});
    payment(f, QDate(2023, 2, 1), "50", QVariant());

    const QByteArray xml = TaxPaymentsXml(tr(), 2023, "LV9000");
    QXmlStreamReader r(xml);
    QStringList rows;
    QString current, reg, year;
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement())
            continue;
        const QString n = r.name().toString();
        if (n == "NmrKods")
            reg = r.readElementText();
        else if (n == "TaksGads")
            year = r.readElementText();
        else if (n == "PersonasKods" || n == "VardsUzvards" || n == "Summa")
            current += r.readElementText() + '|';
        else if (n == "SamKods") {
            rows << current + r.readElementText();
            current.clear();
        }
    }
    ASSERT_FALSE(r.hasError()) << r.errorString().toStdString();
    EXPECT_EQ(reg, "LV9000");
    EXPECT_EQ(year, "2023");
    EXPECT_EQ(rows, QStringList({"0101011111|Jānis Ābele & Co|115.50|0101011111",
                                 "0101011111|Jānis Ābele & Co|600.00|40003"}));
    EXPECT_TRUE(xml.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(xml.contains("Ābele &amp; Co"));

    // a year without payments: an empty table
    const QByteArray none = TaxPaymentsXml(tr(), 2019, "LV9000");
    EXPECT_FALSE(none.contains("<R>"));
    EXPECT_TRUE(none.contains("<Tab>") || none.contains("<Tab/>"));
}

TEST_F(TaxXmlTest, ReportsDialogWritesBothFiles)
{
    const int p = kv::db::Query::insertReturningIsn(tr(), "INSERT INTO N_STUDPROGR (GNOS) VALUES ('Datorika') RETURNING ISN");
    const int a = student("010101-11111", "Ābele");
    exec("UPDATE N_STUDENTS SET ISSTUDPROGR=:P WHERE ISN=:S", {{"P", p}, {"S", a}});
    payment(a, QDate(2023, 2, 1), "10", QVariant());
    commitWork();

    kv::finance::TFinAtsk dialog;
    dialog.Sem_1_DatNo->setDate(QDate(2023, 1, 1));
    dialog.Sem_2_DatLidz->setDate(QDate(2023, 12, 31));
    dialog.rgAtskVeids->button(5)->click();
    dialog.findChild<QPushButton*>("btAtskaite")->click();
    // in this user's report folder (here the test's own), readable by its owner only
    const QString outDir = QDir(kv::core::MainFormDati().ReportOutDir).absolutePath();
    for (const QString& path : {kv::finance::TFinAtsk::debtFilePath(), kv::finance::TFinAtsk::taxFilePath()})
        EXPECT_EQ(QFileInfo(path).absolutePath(), outDir) << path.toStdString();
    QFile csv(kv::finance::TFinAtsk::debtFilePath());
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_EQ(csv.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(kv::cp1257::decode(csv.readAll()).contains("1|Jānis|Ābele|010101-11111||"));
    EXPECT_TRUE(prompts.lastMessage().startsWith("CSV faila veidošana pabeigta."));

    dialog.rgAtskVeids->button(6)->click();
    dialog.findChild<QPushButton*>("btAtskaite")->click();
    QFile xml(kv::finance::TFinAtsk::taxFilePath());
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
    EXPECT_EQ(xml.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
              QFile::Permissions());
    EXPECT_TRUE(xml.readAll().contains("<Summa>10.00</Summa>"));

    // the dates are kept for the next showing
    kv::finance::TFinAtsk again;
    EXPECT_EQ(again.Sem_2_DatLidz->date(), QDate(2023, 12, 31));
}
