#include "FinanceFixture.h"

#include "core/Amounts.h"
#include "core/AutoInvoiceTemplates.h"
#include "core/Registry.h"
#include "core/StudentSelector.h"
#include "core/ui/RecordEditing.h"
#include "core/ui/DateField.h"
#include "core/ui/ImportLines.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/Progress.h"
#include "finance/InvoiceImport.h"
#include "finance/Invoices.h"
#include "finance/RegisterFinance.h"
#include "finance/TAutoRekiniNoSar.h"
#include "finance/InvoiceEditors.h"
#include "finance/TIzrakstisana.h"
#include "finance/TIzrakstisanaFiltrs.h"
#include "finance/TO_AUTOREKINI_Edit.h"
#include "platform/clock/Clock.h"
#include "platform/settings/Settings.h"
#include "support/FileBytes.h"
#include "support/ProgramSeams.h"
#include "support/QStringPrinting.h"
#include "support/SmallDisk.h"
#include "support/Workstation.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>

#include <optional>

using namespace kv::finance;
using Answer = kv::Prompts::Answer;
using kv::db::Query;

class InvoiceWindows : public kv::test::FinanceTest {
protected:
    static int feeItem(const QString& name, double gross, double vat)
    {
        return Query::insertReturningIsn(tr(), "INSERT INTO N_PRECE (GNOS, PARDCENA1, NODOKLIS) VALUES (:G, :P, :V) RETURNING ISN",
                                         {{"G", name}, {"P", gross}, {"V", vat}});
    }
    template <class T>
    static T* child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
    static QLineEdit* field(QWidget* w, const char* name) { return child<QLineEdit>(w, name); }
};

TEST_F(InvoiceWindows, NewInvoiceWithLinesCopyAndDelete)
{
    const int s = student("010101-11111", "Kalniņa");
    const int item = feeItem("Mācību maksa", 121, 21);
    commitWork();
    kv::settings::kolvara()->setValue("IzrakstOrder/Serija", "RZ");
    TIzrakstisana w;
    w.show();
    EXPECT_TRUE(w.newAction()->isEnabled());
    EXPECT_FALSE(w.saveAction()->isEnabled());

    w.newRecord();
    ASSERT_TRUE(w.headerEditor()->isEditing());
    EXPECT_EQ(field(&w, "NUMURS")->text(), "000001");
    EXPECT_EQ(field(&w, "SERIJA")->text(), "RZ");
    EXPECT_EQ(child<kv::ui::DateField>(&w, "APMAKS_LIDZ")->date(), kv::clock::today().addDays(5));
    EXPECT_FALSE(w.saveEditing());
    EXPECT_EQ(prompts.lastMessage(), "Nav izvēlēts students !!!");
    EXPECT_EQ(count("O_PAVOUT_HD"), 0);
    w.headerEditor()->setStudent(s);
    EXPECT_EQ(field(&w, "shStudents")->text(), "Jānis Kalniņa");
    ASSERT_TRUE(w.saveEditing());
    ASSERT_EQ(count("O_PAVOUT_HD"), 1);
    // the lines page opens with a new line of quantity 1
    EXPECT_EQ(w.pages()->currentIndex(), w.pageOfList(w.linesList()));
    ASSERT_TRUE(w.lineEditor()->isEditing());
    EXPECT_EQ(field(&w, "DAUDZUMS")->text(), "1.00");
    EXPECT_FALSE(w.saveEditing());
    EXPECT_EQ(prompts.lastMessage(), "Nav izvēlēta prece !!!");
    w.lineEditor()->chooseFeeItem(item);
    ASSERT_TRUE(w.saveEditing());
    EXPECT_EQ(w.lineGrid()->count(), 1);
    EXPECT_EQ(w.totalLabel()->text(), "121.00");
    const int inv = scalar("SELECT ISN FROM O_PAVOUT_HD").toInt();
    EXPECT_EQ(total(inv), 12100);

    // back on the list, a copy; then the next new number follows on
    w.pages()->setCurrentIndex(0);
    ASSERT_EQ(w.invoiceGrid()->currentKey(), inv);
    w.copyInvoice();
    EXPECT_EQ(count("O_PAVOUT_HD"), 2);
    const int copy = w.invoiceGrid()->currentKey();
    EXPECT_NE(copy, inv);
    EXPECT_EQ(total(copy), 12100);

    // delete: refused while it has lines; the refusal names the reason
    prompts.answers = {Answer::Yes};
    w.deleteRecord();
    EXPECT_TRUE(prompts.lastMessage().startsWith("Dzēst nevar")) << prompts.lastMessage().toStdString();
    EXPECT_EQ(count("O_PAVOUT_HD"), 2);
    w.newRecord();
    EXPECT_EQ(field(&w, "NUMURS")->text(), "000002");
}

// The settings folder's disk full while the invoices window opens, room
// again before the end of work: the window shows no series and the designed
// columns, and closing it leaves the settings as they stood (the series of
// the next new invoice and the list's layout the user made).
TEST_F(InvoiceWindows, SettingsRefusedWhenTheWindowOpenedStayAsTheyStoodWhenItCloses)
{
    kv::test::SmallDisk disk(tempPath("iestatijumi"), 64 * 1024);
    if (!disk.isMounted())
        GTEST_SKIP() << "mounting a small disk needs root";
    kv::test::setSettingsRoot(disk.path());
    // a name wider than its column's title: the window fits the column to it
    invoice(student("010101-11111", "Kalniņa-Bērziņa-Ozoliņa-Vītoliņa-Jansone"), QDate(2024, 3, 1), "121");
    commitWork();
    kv::settings::kolvara()->setValue("IzrakstOrder/Serija", "RS");
    const QString file = QDir(disk.path()).filePath("Kolvara.ini");
    int width = 0;
    {
        // the user widens a column: kept when the window closes
        TIzrakstisana w;
        w.show();
        QHeaderView* h = w.invoiceGrid()->horizontalHeader();
        width = h->sectionSize(1) + 60;
        h->resizeSection(1, width);
    }
    const QByteArray kept = kv::test::fileBytes(file);
    ASSERT_TRUE(kept.contains("TIzrakstisana.GridO_PAVOUT")) << kept.toStdString();
    {
        ASSERT_TRUE(disk.fill());
        std::optional<TIzrakstisana> w(std::in_place);
        w->show();
        ASSERT_TRUE(w->savedSeries().isEmpty()) << "the settings were not refused";
        ASSERT_NE(w->invoiceGrid()->horizontalHeader()->sectionSize(1), width);
        disk.release();
        w.reset();
    }
    EXPECT_EQ(kv::test::fileBytes(file), kept);
    TIzrakstisana next;
    EXPECT_EQ(next.savedSeries(), "RS");
    EXPECT_EQ(next.invoiceGrid()->horizontalHeader()->sectionSize(1), width);
}

TEST_F(InvoiceWindows, FilterMovesToASavedInvoiceAndRightsGuardTheButtons)
{
    const int s = student("010101-11111", "Kalniņa");
    commitWork();
    TIzrakstisana w;
    w.show();
    w.newRecord();
    child<kv::ui::DateField>(&w, "DATUMS")->setDate(QDate(1999, 5, 5));
    w.headerEditor()->setStudent(s);
    // the filter shows only 2020
    w.filterDialog()->moveToDate(QDate(2020, 1, 1));
    ASSERT_TRUE(w.saveEditing());
    EXPECT_EQ(prompts.messages.first().text, "Esošais filtrs tiek pārlikts uz pavadzīmes datumu !!!");
    EXPECT_EQ(w.filterDialog()->filter().from, QDate(1999, 5, 5));
    EXPECT_EQ(w.invoiceGrid()->count(), 1);

    kv::core::MainFormDati().UserName = "SKATITAJS";
    kv::core::MainFormDati().UserRights = "27_TFFF";
    TIzrakstisana viewer;
    viewer.show();
    EXPECT_FALSE(viewer.newAction()->isEnabled());
    EXPECT_FALSE(viewer.editAction()->isEnabled());
    EXPECT_FALSE(viewer.importAction()->isEnabled());
    EXPECT_FALSE(viewer.autoAction()->isEnabled());
    viewer.newRecord();
    EXPECT_FALSE(viewer.headerEditor()->isEditing());
}

TEST_F(InvoiceWindows, AutomaticInvoicesDialogWarnsAboutASecondRun)
{
    const int s = student("1", "Ābele");
    const int item = feeItem("Maksa", 121, 21);
    Query::execute(tr(), "INSERT INTO O_AUTOREKINI (ISSTUDENTS, ISPRECE, SUMMA, MENESIS_9) VALUES (:S, :P, 121, 1)",
                   {{"S", s}, {"P", item}});
    commitWork();
    TAutoRekiniNoSar d;
    d.Series = "A";
    d.fixedPartField()->setText("AR-");
    d.dateField()->setDate(QDate(2025, 9, 1));
    d.monthBox(0)->setChecked(true); // January: nothing
    EXPECT_EQ(d.list()->count(), 0);
    EXPECT_FALSE(d.createButton()->isEnabled());
    d.monthBox(8)->setChecked(true);
    EXPECT_EQ(d.list()->count(), 1);
    EXPECT_EQ(d.totalField()->text(), "121.00");
    ASSERT_TRUE(d.createButton()->isEnabled());
    d.veidotRekinus();
    ASSERT_EQ(d.Created.size(), 1);
    EXPECT_EQ(prompts.lastMessage(), "Rēķini izveidoti !!!");
    EXPECT_EQ(committedValue("SELECT NUMURS FROM O_PAVOUT_HD").toString(), "AR-1");
    // again: asked first; "No" makes nothing
    prompts.answers = {Answer::No};
    d.veidotRekinus();
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_TRUE(d.Created.isEmpty());
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 1);
    prompts.answers = {Answer::Yes};
    d.veidotRekinus();
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 2);
}

TEST_F(InvoiceWindows, TemplateEditorSavesThroughTheCardsInterface)
{
    const int s = student("1", "Ābele");
    const int item = feeItem("Maksa", 99.5, 0);
    commitWork();
    TO_AUTOREKINI_Edit e;
    e.TemplateIsn = 0;
    e.StudentIsn = s;
    e.prepare();
    EXPECT_FALSE(e.save());
    EXPECT_EQ(prompts.lastMessage(), "Nav ievadīta prece !!!");
    e.chooseFeeItem(item);
    EXPECT_EQ(e.amountField()->text(), "99.50");
    e.monthBox(0)->setChecked(true);
    e.fromField()->setDate(QDate(2025, 9, 1));
    e.toField()->setDate(QDate(2025, 1, 1));
    EXPECT_FALSE(e.save());
    e.toField()->setDate(QDate(2026, 1, 1));
    ASSERT_TRUE(e.save());
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_AUTOREKINI WHERE SUMMA = 99.5 AND MENESIS_1 = 1 AND MENESIS_2 = 0 "
                             "AND ISSTUDENTS = :S AND DEL_FLAG = 0",
                             {{"S", s}})
                  .toInt(),
              1);

    // the registration gives the student card its editor
    kv::core::Registry::instance().clear();
    EXPECT_EQ(kv::core::AutoInvoiceTemplates(), nullptr);
    RegisterFinance(kv::core::Registry::instance());
    EXPECT_NE(kv::core::AutoInvoiceTemplates(), nullptr);
    kv::core::Registry::instance().clear();
}

TEST_F(InvoiceWindows, LinesOfAPaidInvoiceAreNotOpenedForChange)
{
    const int s = student("010101-11111", "Kalniņa");
    const int item = feeItem("Mācību maksa", 121, 21);
    commitWork();
    TIzrakstisana w;
    w.show();
    w.newRecord();
    w.headerEditor()->setStudent(s);
    ASSERT_TRUE(w.saveEditing());
    w.lineEditor()->chooseFeeItem(item);
    ASSERT_TRUE(w.saveEditing());
    ASSERT_EQ(w.lineGrid()->count(), 1);
    exec("UPDATE O_PAVOUT_HD SET APMAKS_SUM = 121");
    commitWork();
    // neither a changed nor a new line is begun: the user is told at once
    for (void (TIzrakstisana::*open)() : {&TIzrakstisana::editRecord, &TIzrakstisana::newRecord}) {
        prompts.messages.clear();
        (w.*open)();
        EXPECT_FALSE(w.lineEditor()->isEditing());
        EXPECT_TRUE(prompts.lastMessage().startsWith("Rēķinam ir apmaksas")) << prompts.lastMessage().toStdString();
    }
}

namespace {

// Another workstation: its own connection, each statement committed at once.
void otherWorkstation(const QString& path, const kv::db::ConnectionOptions& options, const QString& sql,
                      const QVariantMap& params = {})
{
    kv::db::Connection other;
    other.open(path, options);
    kv::db::Transaction t(other);
    Query::execute(t, sql, params);
    t.commit();
}

// The student list as core hands it to finance, answering with one student.
class OneStudentPicker final : public kv::core::StudentSelector {
public:
    int student = 0;
    int asked = 0;
    QString selectStudents(QWidget*) override { return {}; }
    int pickStudent(QWidget*, int) override
    {
        ++asked;
        return student;
    }
};

} // namespace

// Two workstations edit one invoice header: both read an empty due date; one
// saves 10.10, the other then 11.11 from its stale copy. The second is told
// and sees the first one's date; nothing is overwritten unseen.
TEST_F(InvoiceWindows, AStaleHeaderNeverOverwritesAnotherWorkstationsChange)
{
    const int s = student("010101-11111", "Kalniņa");
    const int inv = invoice(s, QDate(2026, 9, 1), "100", 0, "55");
    exec("UPDATE O_PAVOUT_HD SET APMAKS_LIDZ = NULL WHERE ISN = :I", {{"I", inv}});
    commitWork();
    TIzrakstisana w;
    w.show();
    ASSERT_TRUE(w.invoiceGrid()->selectKey(inv));
    w.editRecord();
    ASSERT_TRUE(w.headerEditor()->isEditing());
    EXPECT_EQ(child<kv::ui::DateField>(&w, "APMAKS_LIDZ")->text(), "");

    otherWorkstation(databasePath(), connectionOptions(), "UPDATE O_PAVOUT_HD SET APMAKS_LIDZ = :D WHERE ISN = :I",
                     {{"D", QDate(2026, 10, 10)}, {"I", inv}});
    child<kv::ui::DateField>(&w, "APMAKS_LIDZ")->setDate(QDate(2026, 11, 11));
    field(&w, "SERIJA")->setText("RZ"); // a change of this user's own, not touched by the other
    EXPECT_FALSE(w.saveEditing());
    EXPECT_EQ(prompts.lastMessage(), kv::ui::ChangedMeanwhileMessage);
    EXPECT_EQ(committedValue("SELECT APMAKS_LIDZ FROM O_PAVOUT_HD WHERE ISN = :I", {{"I", inv}}).toDate(), QDate(2026, 10, 10));
    EXPECT_EQ(committedValue("SELECT SERIJA FROM O_PAVOUT_HD WHERE ISN = :I", {{"I", inv}}).toString(), "");
    // the entry stays open, showing the other's date and keeping this user's series
    ASSERT_TRUE(w.headerEditor()->isEditing());
    EXPECT_EQ(child<kv::ui::DateField>(&w, "APMAKS_LIDZ")->date(), QDate(2026, 10, 10));
    EXPECT_EQ(field(&w, "SERIJA")->text(), "RZ");

    // seen, and saved again: the user's decision is written
    child<kv::ui::DateField>(&w, "APMAKS_LIDZ")->setDate(QDate(2026, 11, 11));
    ASSERT_TRUE(w.saveEditing());
    EXPECT_EQ(committedValue("SELECT APMAKS_LIDZ FROM O_PAVOUT_HD WHERE ISN = :I", {{"I", inv}}).toDate(), QDate(2026, 11, 11));
    EXPECT_EQ(committedValue("SELECT SERIJA FROM O_PAVOUT_HD WHERE ISN = :I", {{"I", inv}}).toString(), "RZ");

    // what the other changed elsewhere meanwhile stays: only changed columns are written
    w.editRecord();
    otherWorkstation(databasePath(), connectionOptions(), "UPDATE O_PAVOUT_HD SET NUMURS = '56' WHERE ISN = :I", {{"I", inv}});
    child<kv::ui::DateField>(&w, "APMAKS_LIDZ")->setDate(QDate(2026, 12, 12));
    ASSERT_TRUE(w.saveEditing());
    EXPECT_EQ(committedValue("SELECT NUMURS FROM O_PAVOUT_HD WHERE ISN = :I", {{"I", inv}}).toString(), "56");
    EXPECT_EQ(committedValue("SELECT APMAKS_LIDZ FROM O_PAVOUT_HD WHERE ISN = :I", {{"I", inv}}).toDate(), QDate(2026, 12, 12));
}

// A row another workstation is writing right now: the save waits a moment,
// then says so in plain words, never as the user's fault, and keeps the input.
TEST_F(InvoiceWindows, ALockIsToldAsAnotherWorkstationSaving)
{
    const int s = student("010101-11111", "Kalniņa");
    const int inv = invoice(s, QDate(2026, 9, 1), "100", 0, "55");
    commitWork();
    TIzrakstisana w;
    w.show();
    ASSERT_TRUE(w.invoiceGrid()->selectKey(inv));
    w.editRecord();
    field(&w, "NUMURS")->setText("57");
    kv::db::Connection other;
    other.open(databasePath(), connectionOptions());
    kv::db::Transaction holding(other);
    Query::execute(holding, "UPDATE O_PAVOUT_HD SET KOMENTARS = 'x' WHERE ISN = :I", {{"I", inv}});
    EXPECT_FALSE(w.saveEditing());
    EXPECT_TRUE(prompts.lastMessage().contains("to tieši tagad saglabā cits lietotājs")) << prompts.lastMessage().toStdString();
    EXPECT_FALSE(prompts.lastMessage().contains("nav korekti aizpildīti"));
    EXPECT_TRUE(w.headerEditor()->isEditing());
    EXPECT_EQ(field(&w, "NUMURS")->text(), "57");
    holding.rollback();
    EXPECT_TRUE(w.saveEditing());
    EXPECT_EQ(committedValue("SELECT NUMURS FROM O_PAVOUT_HD WHERE ISN = :I", {{"I", inv}}).toString(), "57");
}

// Payments placed meanwhile on another workstation show when the window is
// activated again, without "Atlasīt".
TEST_F(InvoiceWindows, PaymentsMadeMeanwhileShowOnReturnToTheWindow)
{
    const int s = student("010101-11111", "Kalniņa");
    const int inv = invoice(s, QDate(2026, 9, 1), "100");
    commitWork();
    TIzrakstisana w;
    w.show();
    ASSERT_TRUE(w.invoiceGrid()->selectKey(inv));
    EXPECT_EQ(w.invoiceGrid()->currentValue("APMAKS_SUM").toDouble(), 0.0);
    otherWorkstation(databasePath(), connectionOptions(), "UPDATE O_PAVOUT_HD SET APMAKS_SUM = 40 WHERE ISN = :I",
                     {{"I", inv}});
    QApplication::setActiveWindow(&w);
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(&w, &activation);
    EXPECT_EQ(w.invoiceGrid()->currentKey(), inv);
    EXPECT_EQ(w.invoiceGrid()->currentValue("APMAKS_SUM").toDouble(), 40.0);
}

// The header's student comes from the student list through core; an entry
// with a change is not dropped by turning to the lines without a question.
TEST_F(InvoiceWindows, TheStudentIsPickedThroughCoreAndAnEntryIsNotDroppedUnasked)
{
    const int s = student("010101-11111", "Kalniņa");
    commitWork();
    OneStudentPicker picker;
    picker.student = s;
    kv::core::Registry::instance().provide<kv::core::StudentSelector>(&picker);
    TIzrakstisana w;
    w.show();
    w.newRecord();
    child<QPushButton>(&w, "btStudents")->click();
    EXPECT_EQ(picker.asked, 1);
    EXPECT_EQ(field(&w, "shStudents")->text(), "Jānis Kalniņa");
    prompts.answers = {Answer::No};
    w.pages()->setCurrentIndex(w.pageOfList(w.linesList()));
    EXPECT_EQ(prompts.questions.size(), 1);
    EXPECT_FALSE(w.headerEditor()->isEditing());
    EXPECT_EQ(count("O_PAVOUT_HD"), 0);
    w.pages()->setCurrentIndex(0);
    w.newRecord();
    child<QPushButton>(&w, "btStudents")->click();
    prompts.answers = {Answer::Yes};
    w.close();
    EXPECT_EQ(count("O_PAVOUT_HD"), 1);
    kv::core::Registry::instance().provide<kv::core::StudentSelector>(nullptr);
}

// An amount that cannot be read is refused with its reason naming the
// field, for a new template and for one already stored; nothing is written.
TEST_F(InvoiceWindows, TemplateEditorRefusesWhatIsNoAmount)
{
    const int s = student("1", "Ābele");
    const int item = feeItem("Maksa", 100, 0);
    const int stored = Query::insertReturningIsn(
        tr(), "INSERT INTO O_AUTOREKINI (ISSTUDENTS, ISPRECE, SUMMA, DEL_FLAG) VALUES (:S, :P, 100, 0) RETURNING ISN",
        {{"S", s}, {"P", item}});
    commitWork();
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"nan", "Summa: \"nan\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!"},
        {"inf", "Summa: \"inf\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!"},
        {"1e3", "Summa: \"1e3\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!"},
        {"12345678901", "Summa: \"12345678901\" ir pārāk daudz ciparu (ne vairāk kā 10 pirms komata) !!!"},
        {"-5", "Summa: \"-5\" — zīme \"-\" šeit nav atļauta, skaitlim jābūt bez zīmes !!!"},
        {"", "Summai jābūt lielākai par 0 !!!"},
    };
    for (const int key : {0, stored}) {
        TO_AUTOREKINI_Edit e;
        e.TemplateIsn = key;
        e.StudentIsn = s;
        e.prepare();
        if (key == 0)
            e.chooseFeeItem(item);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::to_string(key) + " " + c.typed);
            e.amountField()->setText(QString::fromUtf8(c.typed));
            EXPECT_FALSE(e.save());
            EXPECT_EQ(prompts.lastMessage(), QString::fromUtf8(c.message));
            EXPECT_EQ(e.SavedIsn, 0);
            EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_AUTOREKINI").toInt(), 1);
            EXPECT_EQ(committedValue("SELECT SUMMA FROM O_AUTOREKINI WHERE ISN = :T", {{"T", stored}}).toDouble(), 100.0);
        }
    }
}

// The template editor keeps to the same rule as every editor: a template
// another workstation changed meanwhile is not overwritten unseen.
TEST_F(InvoiceWindows, AStaleTemplateIsNotOverwritten)
{
    const int s = student("1", "Ābele");
    const int item = feeItem("Maksa", 100, 0);
    const int t = Query::insertReturningIsn(
        tr(), "INSERT INTO O_AUTOREKINI (ISSTUDENTS, ISPRECE, SUMMA, MENESIS_9, DEL_FLAG) VALUES (:S, :P, 100, 1, 0) RETURNING ISN",
        {{"S", s}, {"P", item}});
    commitWork();
    TO_AUTOREKINI_Edit e;
    e.TemplateIsn = t;
    e.StudentIsn = s;
    e.prepare();
    otherWorkstation(databasePath(), connectionOptions(), "UPDATE O_AUTOREKINI SET SUMMA = 80 WHERE ISN = :T", {{"T", t}});
    e.amountField()->setText("120");
    EXPECT_FALSE(e.save());
    EXPECT_EQ(prompts.lastMessage(), kv::ui::ChangedMeanwhileMessage);
    EXPECT_EQ(committedValue("SELECT SUMMA FROM O_AUTOREKINI WHERE ISN = :T", {{"T", t}}).toDouble(), 80.0);
    // a month ticked meanwhile by this user alone is saved beside the other's amount
    e.monthBox(0)->setChecked(true);
    EXPECT_TRUE(e.save());
    EXPECT_EQ(committedValue("SELECT SUMMA || '/' || MENESIS_1 || '/' || MENESIS_9 FROM O_AUTOREKINI WHERE ISN = :T",
                             {{"T", t}})
                  .toString()
                  .section('/', 1),
              "1/1");
}

// An invoice bills something: a line that would leave its invoice at 0.00
// or below is refused with the field that makes it so, and nothing of it is
// stored, whether it is typed in the invoices window or read from a file; a
// line that bills something is stored.
TEST_F(InvoiceWindows, ALineLeavingItsInvoiceAtNothingIsRefusedTypedOrImported)
{
    const int s = student("010101-11111", "Kalniņa");
    const int item = feeItem("Maksa", 100, 0);
    const struct {
        const char* price;
        const char* quantity;
        const char* discount;
        const char* column; // the field named; empty: the line is stored
        const char* why;
        const char* total; // as the refusal says it, or as stored
    } cases[] = {
        {"10", "1", "-150", "ATLAIDE", "atlaide -150 % atņem visu cenu", "-5.00"},
        {"-10", "1", "0", "CENA", "cena ir negatīva (-10)", "-10.00"},
        {"10", "-2", "0", "DAUDZUMS", "daudzums ir negatīvs (-2)", "-20.00"},
        {"0.001", "1", "0", "CENA", "cena 0.001 ir par mazu", "0.00"},
        {"10", "1", "-99.99", "ATLAIDE", "atlaide -99.99 % atņem gandrīz visu cenu", "0.00"},
        {"10", "1", "-50", "", "", "5.00"},
    };
    const QMap<QString, QString> typedName{
        {"CENA", "Cena bez PVN"}, {"DAUDZUMS", "Daudzums"}, {"ATLAIDE", "Piec(+)/Atlaide(-)"}};
    const QMap<QString, QString> fileName{{"CENA", "9. lauks (cena bez PVN)"},
                                          {"DAUDZUMS", "10. lauks (daudzums)"},
                                          {"ATLAIDE", "12. lauks (piecenojums/atlaide)"}};
    // numbers as the workstation writes them
    const QChar point = kv::core::WorkstationDecimalPoint();
    auto local = [&](const char* text) { return QString::fromUtf8(text).replace(u'.', point); };
    auto reason = [&](const auto& c, const QString& field) {
        return field + QStringLiteral(": ") + local(c.why) + QStringLiteral("; rēķina summa būtu ") + local(c.total)
            + QStringLiteral(", bet tai jābūt lielākai par 0");
    };
    auto linesOf = [](int invoice) {
        return committedValue("SELECT COUNT(*) FROM O_PAVOUT_DT WHERE ISPAVOUTHD=:I", {{"I", invoice}}).toInt();
    };

    // typed in the window, each line on an invoice of its own
    QList<int> typed;
    for (int i = 0; i < int(std::size(cases)); ++i) {
        InvoiceHeader h;
        h.student = s;
        h.datums = kv::clock::today();
        h.numurs = QStringLiteral("T-%1").arg(i + 1);
        typed << InsertInvoice(tr(), h, 0).isn;
    }
    commitWork();
    TIzrakstisana w;
    w.show();
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(QStringLiteral("typed %1; %2; %3").arg(c.price, c.quantity, c.discount).toStdString());
        w.pages()->setCurrentIndex(0);
        ASSERT_TRUE(w.invoiceGrid()->selectKey(typed[i]));
        w.showLines();
        w.newRecord();
        ASSERT_TRUE(w.lineEditor()->isEditing());
        w.lineEditor()->chooseFeeItem(item);
        const std::pair<const char*, const char*> typing[] = {{"CENA", c.price}, {"DAUDZUMS", c.quantity}, {"ATLAIDE", c.discount}};
        for (const auto& [name, text] : typing) {
            QLineEdit* edit = field(&w, name);
            edit->selectAll();
            QTest::keyClicks(edit, local(text));
        }
        const bool saved = w.saveEditing();
        if (!*c.column) {
            EXPECT_TRUE(saved) << prompts.lastMessage().toStdString();
            EXPECT_EQ(linesOf(typed[i]), 1);
            EXPECT_EQ(total(typed[i]), cents(c.total));
            continue;
        }
        EXPECT_FALSE(saved);
        EXPECT_EQ(prompts.lastMessage(), reason(c, typedName[c.column]) + QStringLiteral(" !!!"));
        EXPECT_EQ(w.focusWidget(), field(&w, c.column));
        EXPECT_EQ(linesOf(typed[i]), 0);
        EXPECT_EQ(total(typed[i]), 0);
        // the entry stays as typed until it is given up
        EXPECT_TRUE(w.lineEditor()->isEditing());
        EXPECT_EQ(field(&w, "CENA")->text(), local(c.price));
        prompts.answers = {Answer::No};
        ASSERT_TRUE(w.leaveEditing());
    }

    // read from a file: the same rule and the same words, with the file's fields
    QStringList lines;
    for (int i = 0; i < int(std::size(cases)); ++i)
        lines << QStringLiteral("010101-11111;01.09.2025;F;%1;06.09.2025;;0;Maksa;%2;%3;0;%4;")
                     .arg(i + 1)
                     .arg(QString::fromLatin1(cases[i].price), QString::fromLatin1(cases[i].quantity),
                          QString::fromLatin1(cases[i].discount));
    kv::ui::NullProgress progress;
    kv::ui::ImportReport r;
    {
        kv::db::UnitOfWork unit(sessionDb());
        r = ImportInvoiceLines(unit.transaction(), lines, progress, 0);
        unit.commit();
    }
    QList<int> refusedLines;
    for (const kv::ui::ImportNote& note : r.refused)
        refusedLines << note.line;
    EXPECT_EQ(refusedLines, (QList<int>{1, 2, 3, 4, 5}));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(lines[i].toStdString());
        const int invoice = committedValue("SELECT ISN FROM O_PAVOUT_HD WHERE SERIJA='F' AND NUMURS=:N",
                                           {{"N", QString::number(i + 1)}}).toInt();
        if (!*c.column) {
            ASSERT_EQ(r.keys, QList<int>{invoice});
            EXPECT_EQ(linesOf(invoice), 1);
            EXPECT_EQ(total(invoice), cents(c.total));
            continue;
        }
        EXPECT_EQ(invoice, 0);
        ASSERT_LT(i, r.refused.size());
        EXPECT_EQ(r.refused[i].text, u'"' + lines[i].left(30) + QStringLiteral("\": ") + reason(c, fileName[c.column]));
    }
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_DT D JOIN O_PAVOUT_HD H ON H.ISN = D.ISPAVOUTHD "
                             "WHERE H.SERIJA='F'").toInt(), 1);
}

// The total a new line is judged by is the one the lines stored now give,
// another workstation's line written meanwhile included; the totals under
// the lines are those of the lines the grid shows, whatever read them.
TEST_F(InvoiceWindows, ALineIsJudgedWithTheLinesAnotherWorkstationStoredMeanwhile)
{
    const int s = student("010101-11111", "Kalniņa");
    const int item = feeItem("Maksa", 50, 0);
    const int inv = invoice(s, kv::clock::today(), "50");
    commitWork();
    TIzrakstisana w;
    w.show();
    ASSERT_TRUE(w.invoiceGrid()->selectKey(inv));
    w.showLines();
    w.newRecord();
    w.lineEditor()->chooseFeeItem(item);
    QLineEdit* price = field(&w, "CENA");
    price->selectAll();
    QTest::keyClicks(price, "-25");
    // with the 50 the window shows, -25 leaves 25; another workstation takes 30 off first
    otherWorkstation(databasePath(), connectionOptions(),
                     "INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, ISPRECE, CENA, DAUDZUMS, NODOKLIS, ATLAIDE) VALUES (:H, :P, -30, 1, 0, 0)",
                     {{"H", inv}, {"P", item}});
    EXPECT_FALSE(w.saveEditing());
    const QChar point = kv::core::WorkstationDecimalPoint();
    EXPECT_EQ(prompts.lastMessage(), QStringLiteral("Cena bez PVN: cena ir negatīva (-25); rēķina summa būtu -5") + point
                                         + QStringLiteral("00, bet tai jābūt lielākai par 0 !!!"));
    EXPECT_EQ(committedValue("SELECT COUNT(*) FROM O_PAVOUT_DT WHERE ISPAVOUTHD=:I", {{"I", inv}}).toInt(), 2);
    // the message closed, the window is active again and reads its lines anew:
    // the totals under them are those of the lines shown
    QApplication::setActiveWindow(&w);
    QEvent activation(QEvent::ActivationChange);
    QApplication::sendEvent(&w, &activation);
    ASSERT_TRUE(w.lineEditor()->isEditing());
    const auto shownLines = [&] {
        Cents sum = 0;
        for (int r = 0; r < w.lineGrid()->count(); ++r)
            sum += ToCents(w.lineGrid()->rows()->valueOf(w.lineGrid()->rows()->index(r, 0), "ARPVN").toDouble());
        return sum;
    };
    ASSERT_EQ(w.lineGrid()->count(), 2);
    EXPECT_EQ(shownLines(), 2000);
    EXPECT_EQ(w.totalLabel()->text(), QStringLiteral("20") + point + QStringLiteral("00"));
    price->selectAll();
    QTest::keyClicks(price, QStringLiteral("-19") + point + QStringLiteral("99"));
    ASSERT_TRUE(w.saveEditing()) << prompts.lastMessage().toStdString();
    EXPECT_EQ(total(inv), 1);
    EXPECT_EQ(w.lineGrid()->count(), 3);
    EXPECT_EQ(shownLines(), 1);
    EXPECT_EQ(w.totalLabel()->text(), QStringLiteral("0") + point + QStringLiteral("01"));
}

// On a workstation that writes ",", every amount of the window shows it: in
// the rows just saved as in the rows read again.
TEST_F(InvoiceWindows, AmountsShowTheWorkstationsSeparatorAsSavedAndAsReadAgain)
{
    const kv::test::WorkstationPoint comma(u',');
    const int s = student("010101-11111", "Kalniņa");
    const int item = feeItem("Mācību maksa", 121, 21);
    commitWork();
    TIzrakstisana w;
    w.show();
    const auto cell = [](kv::ui::KeyedGrid* g, const char* field) {
        return g->cellOf(g->currentKey(), QString::fromLatin1(field)).data().toString();
    };
    w.newRecord();
    w.headerEditor()->setStudent(s);
    ASSERT_TRUE(w.saveEditing());
    EXPECT_EQ(cell(w.invoiceGrid(), "KOPSUMMA"), "0,00");
    w.lineEditor()->chooseFeeItem(item);
    EXPECT_EQ(field(&w, "CENA")->text(), "100,00");
    ASSERT_TRUE(w.saveEditing());
    EXPECT_EQ(cell(w.lineGrid(), "DAUDZUMS"), "1,00");
    EXPECT_EQ(cell(w.lineGrid(), "ARPVN"), "121,00");
    EXPECT_EQ(w.totalLabel()->text(), "121,00");
    w.pages()->setCurrentIndex(0);
    EXPECT_EQ(cell(w.invoiceGrid(), "KOPSUMMA"), "121,00");
    // the header changed and saved: its row as written, then as read again
    w.editRecord();
    field(&w, "NUMURS")->setText("77");
    ASSERT_TRUE(w.saveEditing());
    EXPECT_EQ(cell(w.invoiceGrid(), "KOPSUMMA"), "121,00");
    w.refreshList();
    EXPECT_EQ(cell(w.invoiceGrid(), "KOPSUMMA"), "121,00");
    // a line changed and saved
    w.showLines();
    w.editRecord();
    QLineEdit* quantity = field(&w, "DAUDZUMS");
    quantity->selectAll();
    QTest::keyClicks(quantity, "2,5");
    ASSERT_TRUE(w.saveEditing()) << prompts.lastMessage().toStdString();
    EXPECT_EQ(quantity->text(), "2,50");
    EXPECT_EQ(cell(w.lineGrid(), "ARPVN"), "302,50");
    EXPECT_EQ(w.totalLabel()->text(), "302,50");
    w.pages()->setCurrentIndex(0);
    EXPECT_EQ(cell(w.invoiceGrid(), "KOPSUMMA"), "302,50");
}
