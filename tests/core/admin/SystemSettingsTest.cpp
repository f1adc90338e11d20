/*
 * Exercises the system settings window, its store and the lats-to-euro conversion against a test
 * database, checking both what the controls show and what the tables hold. The settings are one
 * N_ISI row that the window loads on each showing and writes back on save. A second connection
 * plays another workstation, committing changes while the window still holds older values. Prompts
 * are scripted: answers are queued before the click that needs them, and the messages and
 * questions raised are inspected afterwards. The conversion tests build on the same fixture with
 * known lats amounts added.
 */
#include "AdminTestSupport.h"
#include "support/DateInputs.h"

#include "core/Startup.h"
#include "core/admin/EurConversion.h"
#include "platform/settings/ProtectedText.h"
#include "core/admin/SystemSettings.h"
#include "core/admin/TSistemasIestatijumi.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <cmath>

using namespace kv::core;
using kv::db::Query;

namespace {

// Base fixture for the window tests and, by inheritance, for the conversion tests further down.
class SystemSettingsTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Tests below UPDATE and SELECT N_ISI without a WHERE and never insert into it, so the
        // single settings row has to exist before any of them starts.
        RunStartupWork(); // the settings row (key 10) and the placeholders
    }

    // A value for a column that differs from every other column's.
    static QVariant sample(const SettingColumn& c, int i)
    {
        // The result depends only on the column and the index, so a test can compute the expected
        // value again instead of keeping it. Text is cut to the column's length so that it fits,
        // and flags alternate with the index's parity.
        switch (c.kind) {
        case SettingKind::Text: return QStringLiteral("Vērtība %1 Ļ").arg(i).left(c.length);
        case SettingKind::Secret: return QStringLiteral("slepens:%1").arg(i);
        case SettingKind::Integer: return 1000 + i;
        // Rounding to cents removes the binary noise of the multiplication: index 3 gives 8 +
        // 0.33, rounded as 833 / 100 = 8.33.
        case SettingKind::Decimal: return std::round((8 + i * 0.11) * 100) / 100;
        // Index 1 is 2 January 2020 and index 31 is 1 February, so day and month both vary over
        // the columns.
        case SettingKind::Date: return QDate(2020, 1, 1).addDays(i);
        case SettingKind::Flag: return (i % 2) ? QStringLiteral("T") : QStringLiteral("F");
        }
        return {};
    }

    // Enters a value the way a user would, through the control itself. The casts are unchecked, so
    // the control's class must match the column's kind: a line edit for text, secrets, integers
    // and dates, a spin box for decimals, a check box for flags.
    static void setEditor(QWidget* w, const SettingColumn& c, const QVariant& v)
    {
        switch (c.kind) {
        case SettingKind::Text:
        case SettingKind::Secret:
        case SettingKind::Integer:
            static_cast<QLineEdit*>(w)->setText(v.toString());
            break;
        case SettingKind::Date:
            // Dates are entered as text, day first: 2 January 2020 becomes 02.01.2020.
            static_cast<QLineEdit*>(w)->setText(v.toDate().toString("dd.MM.yyyy"));
            break;
        case SettingKind::Decimal:
            static_cast<QDoubleSpinBox*>(w)->setValue(v.toDouble());
            break;
        case SettingKind::Flag:
            static_cast<QCheckBox*>(w)->setChecked(v.toString() == "T");
            break;
        }
    }

    // A second workstation: its own connection to the same database.
    void onOtherWorkstation(const QString& sql)
    {
        // The change is committed before this returns, so the window's next read can see it. The
        // unit is declared after the connection and is therefore destroyed before it.
        kv::db::Connection other;
        other.open(databasePath());
        kv::db::UnitOfWork unit(other);
        Query::execute(unit.transaction(), sql);
        unit.commit();
    }
};

} // namespace

// Walks the columns three times, to fill, to check the stored row and to check the window shown
// again. The index restarts at 0 before each walk, so a column meets the same sample every time as
// long as SettingColumns() keeps its order.
TEST_F(SystemSettingsTest, EveryColumnRoundTripsThroughTheWindow)
{
    TSistemasIestatijumi w;
    w.show();
    int i = 0;
    for (const SettingColumn& c : SettingColumns()) {
        // Controls are found by column name, so each settings column needs a control with exactly
        // that object name. The assertion stops the test before setEditor would use a null
        // pointer.
        QWidget* editor = w.findChild<QWidget*>(c.name);
        ASSERT_NE(editor, nullptr) << c.name.toStdString();
        setEditor(editor, c, sample(c, ++i));
    }
    w.findChild<QPushButton*>("btSave")->click();
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    EXPECT_FALSE(w.isVisible()); // saved and closed

    const SystemSettingsRow stored = SystemSettingsStore::load();
    EXPECT_EQ(stored.isn, 10);
    i = 0;
    for (const SettingColumn& c : SettingColumns()) {
        const QVariant expected = sample(c, ++i);
        EXPECT_TRUE(SameSettingValue(c.kind, stored.value(c.name), expected))
            << c.name.toStdString() << ": " << stored.value(c.name).toString().toStdString() << " != "
            << expected.toString().toStdString();
    }
    // and a new showing fills every control from the table again
    w.show();
    SystemSettingsRow shown;
    // collect() reads the row back out of the controls, so this compares what is displayed, not
    // what the database holds.
    ASSERT_TRUE(w.collect(shown));
    i = 0;
    for (const SettingColumn& c : SettingColumns())
        EXPECT_TRUE(SameSettingValue(c.kind, shown.value(c.name), sample(c, ++i))) << c.name.toStdString();
}

// A save must write only the columns the user changed. The window still shows counter 5 when it
// saves ORGNOS; writing its whole row would set the counter from 6 back to 5, and the next order
// would get a number already taken.
TEST_F(SystemSettingsTest, StaleWindowDoesNotOverwriteTheOrderCounter)
{
    exec("UPDATE N_ISI SET PAVNR_COUNTER=5, ORGNOS='Vecais'");
    TSistemasIestatijumi w;
    w.show();
    EXPECT_EQ(w.findChild<QLineEdit*>("PAVNR_COUNTER")->text(), "5");

    // meanwhile an order on another workstation takes number 5
    onOtherWorkstation("UPDATE N_ISI SET PAVNR_COUNTER=6");

    w.findChild<QLineEdit*>("ORGNOS")->setText("Jaunais nosaukums");
    w.findChild<QPushButton*>("btSave")->click();
    EXPECT_EQ(scalar("SELECT ORGNOS FROM N_ISI").toString(), "Jaunais nosaukums");
    EXPECT_EQ(scalar("SELECT PAVNR_COUNTER FROM N_ISI").toInt(), 6);

    // a counter the user changes on purpose is written
    w.show();
    // The second showing has read the row again, so 40 is compared with the current 6 and counts
    // as a change.
    w.findChild<QLineEdit*>("PAVNR_COUNTER")->setText("40");
    w.findChild<QPushButton*>("btSave")->click();
    EXPECT_EQ(scalar("SELECT PAVNR_COUNTER FROM N_ISI").toInt(), 40);
}

// Follows one password field through four states: sealed by a save, stored in clear, sealed again
// after a change, and sealed with a key that is gone.
TEST_F(SystemSettingsTest, IncomingMailPasswordIsNeverStoredOrShownInClear)
{
    TSistemasIestatijumi w;
    w.show();
    // The pointer is used across every later show(), since the same window is closed and shown
    // again rather than rebuilt.
    auto* pw = w.findChild<QLineEdit*>("USER_PASW_IN");
    EXPECT_EQ(pw->echoMode(), QLineEdit::Password);
    pw->setText("Ļoti-slepeni 1");
    w.findChild<QPushButton*>("btSave")->click();

    const QString stored = scalar("SELECT USER_PASW_IN FROM N_ISI").toString();
    EXPECT_TRUE(kv::settings::IsProtectedForm(stored));
    EXPECT_FALSE(stored.contains("slepeni"));
    // The store opens the sealed form on load, so callers get the clear text although the column
    // does not hold it.
    EXPECT_EQ(SystemSettingsStore::load().value("USER_PASW_IN").toString(), "Ļoti-slepeni 1");
    // the key that opens it is readable by its owner only
    const QFile::Permissions perms = QFile::permissions(kv::settings::root() + "/KolvaraSecret.key");
    EXPECT_TRUE(perms & QFile::ReadOwner);
    EXPECT_FALSE(perms & (QFile::ReadGroup | QFile::ReadOther));

    // an older clear value is still read, shown masked, and sealed once changed
    exec("UPDATE N_ISI SET USER_PASW_IN='vecā parole'");
    w.show();
    EXPECT_EQ(pw->text(), "vecā parole");
    pw->setText("jaunā");
    w.findChild<QPushButton*>("btSave")->click();
    EXPECT_TRUE(kv::settings::IsProtectedForm(scalar("SELECT USER_PASW_IN FROM N_ISI").toString()));

    // sealed with a key this workstation lacks: shown empty, and an unrelated
    // save leaves the stored value alone
    ASSERT_TRUE(QFile::remove(kv::settings::root() + "/KolvaraSecret.key"));
    // Taken as raw column text, because the store can no longer open it once the key file is
    // removed.
    const QString sealed = scalar("SELECT USER_PASW_IN FROM N_ISI").toString();
    w.show();
    EXPECT_TRUE(pw->text().isEmpty());
    w.findChild<QLineEdit*>("BANKNOS")->setText("Banka");
    w.findChild<QPushButton*>("btSave")->click();
    // The empty field must count as unchanged. If it were taken as an edit, saving the bank name
    // would wipe a password that another workstation can still open.
    EXPECT_EQ(scalar("SELECT USER_PASW_IN FROM N_ISI").toString(), sealed);
}

TEST_F(SystemSettingsTest, ClosingAbandonsEditsAndViewOnlyUserCannotChangeAnything)
{
    exec("UPDATE N_ISI SET ORGNOS='Koledža'");
    // The rights string holds a single entry, code 11, with only the first of its four flags set,
    // which lets the user view but not change.
    kv::test::loginAs("LIETOTAJS", "11_TFFF");
    TSistemasIestatijumi w;
    w.show();
    auto* name = w.findChild<QLineEdit*>("ORGNOS");
    EXPECT_EQ(name->text(), "Koledža");
    EXPECT_FALSE(w.findChild<QPushButton*>("btSave")->isEnabled());
    EXPECT_FALSE(w.findChild<QPushButton*>("btEurParrekins")->isEnabled());

    // Setting the text from code gets past any read-only state of the control, so the window
    // really holds an edit that the save has to refuse.
    name->setText("Cits");
    w.btSaveClick(); // even called directly, the right decides
    w.btEurParrekinsClick();
    EXPECT_EQ(scalar("SELECT ORGNOS FROM N_ISI").toString(), "Koledža");
    // The conversion is refused before its question, so a user without the right is not even
    // asked.
    EXPECT_TRUE(prompts.questions.isEmpty());

    w.findChild<QPushButton*>("BitBtn1")->click();
    w.show();
    // The typed "Cits" is gone because showing the window fills the field from the table again.
    EXPECT_EQ(name->text(), "Koledža");
}

TEST_F(SystemSettingsTest, BadDateIsRefusedAtTheField)
{
    TSistemasIestatijumi w;
    w.show();
    // The text has the right form but names no real day, since February 2020 ends on the 29th.
    w.findChild<QLineEdit*>("AKREDIT_DAT")->setText("31.02.2020");
    w.findChild<QLineEdit*>("ORGNOS")->setText("X");
    w.findChild<QPushButton*>("btSave")->click();
    EXPECT_EQ(prompts.lastMessage(), "Nav korekts datums !!!");
    EXPECT_TRUE(w.isVisible());
    // ORGNOS was valid but is still null: one refused field holds back the whole save, not just
    // its own column.
    EXPECT_TRUE(scalar("SELECT ORGNOS FROM N_ISI").isNull());
}

// At the window's own size every mail and bank field shows what such a field
// holds, whole: a host with its port, an address, an account number.
TEST_F(SystemSettingsTest, MailAndBankFieldsShowTheirValuesWhole)
{
    TSistemasIestatijumi w;
    w.show();
    // Lets the pending layout work run first; until then the widths read below need not be the
    // final ones.
    QCoreApplication::processEvents();
    const struct {
        const char* field;
        QString value;
    } cases[] = {
        {"HOST_OUT", "127.0.0.1:2591"},
        {"HOST_IN", "pasts.koledza.lv:993"},
        {"USER_NAME_MAIL", "lietvediba@koledza.lv"},
        {"USER_MAIL", "lietvediba@koledza.lv"},
        {"USER_NAME_MAIL_IN", "lietvediba@koledza.lv"},
        {"BANKNOS", "AS Swedbank"},
        {"BANKKODS", "HABALV22"},
        {"BANKKONTS", "LV80BANK0000435195001"},
        {"PAVNR_PREFIX", "RIK-2026/"},
    };
    for (const auto& c : cases) {
        auto* edit = w.findChild<QLineEdit*>(c.field);
        ASSERT_NE(edit, nullptr) << c.field;
        edit->setText(c.value);
        // the text's own width, with the frame and the field's inner margins
        const int needed = edit->fontMetrics().horizontalAdvance(c.value) + 2 * w.style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 4;
        EXPECT_GE(edit->width(), needed) << c.field << " " << edit->width();
    }
}

// --- the conversion from lats to euros

namespace {

// Adds one known amount in each table that the tests compare, all in lats, so that every expected
// euro value can be worked out by hand.
class EurConversionTest : public SystemSettingsTest {
protected:
    void SetUp() override
    {
        SystemSettingsTest::SetUp();
        // The keys link these rows: the order header 1 has one line, the payment 1 is allocated to
        // that order, and the template refers to this product 2.
        exec("INSERT INTO N_PRECE (ISN, GNOS, PARDCENA1) VALUES (2, 'Mācību maksa', 10)");
        exec("INSERT INTO O_PAVOUT_HD (ISN, ISSTUDENTS, APMAKS_SUM) VALUES (1, 1, 7.03)");
        exec("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, CENA) VALUES (1, 10)");
        exec("INSERT INTO O_APMAKS_HD (ISN, ISSTUDENTS, SUMMA, PARPALIKUMS) VALUES (1, 1, 100, 3.5)");
        exec("INSERT INTO O_APMAKS_DT (ISAPMAKSHD, ISPAVOUTHD, SUMMA) VALUES (1, 1, 7.03)");
        exec("INSERT INTO O_AUTOREKINI (ISSTUDENTS, ISPRECE, SUMMA) VALUES (1, 2, 20)");
    }

    struct Amounts {
        // The order must match the queries in amounts(). All members are doubles, so a swapped
        // pair would compile and compare the wrong columns. The underscore is there because
        // template is a keyword.
        double price, paid, line, paymentSum, overpaid, allocated, template_;
    };
    static Amounts amounts()
    {
        // Only the product is picked by key. The other tables are read without a condition, so a
        // test must keep them at one row each.
        return {scalar("SELECT PARDCENA1 FROM N_PRECE WHERE ISN=2").toDouble(),
                scalar("SELECT APMAKS_SUM FROM O_PAVOUT_HD").toDouble(),
                scalar("SELECT CENA FROM O_PAVOUT_DT").toDouble(),
                scalar("SELECT SUMMA FROM O_APMAKS_HD").toDouble(),
                scalar("SELECT PARPALIKUMS FROM O_APMAKS_HD").toDouble(),
                scalar("SELECT SUMMA FROM O_APMAKS_DT").toDouble(),
                scalar("SELECT SUMMA FROM O_AUTOREKINI").toDouble()};
    }
    // Counts the log entries of the conversion, which writes exactly one when it succeeds and none
    // when it is refused or rolled back.
    static int logRows() { return scalar("SELECT COUNT(*) FROM O_OPERACIJAS WHERE BAZE='SYSCON'").toInt(); }
    static void expectUnconverted()
    {
        // The figures repeat what SetUp inserts, so the two must be changed together. A flag that
        // is still null counts as 0, not converted.
        const Amounts a = amounts();
        EXPECT_DOUBLE_EQ(a.price, 10);
        EXPECT_DOUBLE_EQ(a.line, 10);
        EXPECT_DOUBLE_EQ(a.paymentSum, 100);
        EXPECT_DOUBLE_EQ(a.template_, 20);
        EXPECT_EQ(scalar("SELECT COALESCE(EUR_FLAG, 0) FROM N_ISI").toInt(), 0);
    }
};

} // namespace

TEST_F(EurConversionTest, ConvertsOnceEvenWhenPressedAgainOrAfterRestart)
{
    TSistemasIestatijumi w;
    w.show();
    w.findChild<QLineEdit*>("BANKNOS")->setText("Banka A"); // posted along with the conversion
    // The answer is queued first because click() runs the whole conversion, question included,
    // before it returns.
    prompts.answers = {kv::Prompts::Answer::Yes};
    w.findChild<QPushButton*>("btEurParrekins")->click();

    const Amounts a = amounts();
    EXPECT_DOUBLE_EQ(a.price, 14.23);      // rounded to cents
    EXPECT_DOUBLE_EQ(a.paid, 10.0);        // 7.03 / 0.702804 = 10.0028 -> 10.00
    EXPECT_NEAR(a.line, 14.228718, 1e-9); // the exact line price's six decimals
    // 14.23 - 14.228718 is about 0.0013, so this fails if the line price was rounded to cents like
    // the product price.
    EXPECT_GT(std::abs(a.line - 14.23), 1e-4);
    // 100 / 0.702804 = 142.2872, rounded to 142.29; the overpaid 3.5 gives 4.9801, rounded to
    // 4.98.
    EXPECT_DOUBLE_EQ(a.paymentSum, 142.29);
    EXPECT_DOUBLE_EQ(a.overpaid, 4.98);
    EXPECT_DOUBLE_EQ(a.allocated, 10.0);
    EXPECT_NEAR(a.template_, 28.457436, 1e-9); // six decimals, as the line price
    EXPECT_EQ(scalar("SELECT EUR_FLAG FROM N_ISI").toInt(), 1);
    EXPECT_EQ(scalar("SELECT BANKNOS FROM N_ISI").toString(), "Banka A");
    EXPECT_EQ(logRows(), 1);
    EXPECT_EQ(scalar("SELECT PIEZIMES FROM O_OPERACIJAS WHERE BAZE='SYSCON'").toString(), "EUR cenu pārrēķins");
    EXPECT_EQ(w.findChild<QStatusBar*>("StatusBar")->currentMessage(), "Konvertācija pabeigta.");
    EXPECT_EQ(prompts.questions.size(), 1);

    // pressed again in the same window, and in a window of a new run
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        TSistemasIestatijumi again;
        // The first pass presses the button in the window that made the conversion; the second
        // uses one built after it, which has only the stored flag to go by.
        TSistemasIestatijumi& win = run == 0 ? w : again;
        win.show();
        prompts.answers = {kv::Prompts::Answer::Yes};
        win.findChild<QPushButton*>("btEurParrekins")->click();
        EXPECT_EQ(prompts.lastMessage(), "Cenu pārrēķins uz EUR jau ir veikts !!!");
        // A second conversion would turn 14.23 into 20.25.
        EXPECT_DOUBLE_EQ(amounts().price, 14.23);
        EXPECT_EQ(logRows(), 1);
        EXPECT_EQ(prompts.questions.size(), 1); // not even asked
    }
}

TEST_F(EurConversionTest, ConversionByAnotherWorkstationIsSeenThoughTheWindowIsOld)
{
    TSistemasIestatijumi w;
    w.show(); // holds the row as it was: not converted
    // Only the flag is set and no amount is touched, so a price still at 10 below proves that this
    // window converted nothing.
    onOtherWorkstation("UPDATE N_ISI SET EUR_FLAG=1");
    prompts.answers = {kv::Prompts::Answer::Yes};
    w.findChild<QPushButton*>("btEurParrekins")->click();
    EXPECT_EQ(prompts.lastMessage(), "Cenu pārrēķins uz EUR jau ir veikts !!!");
    EXPECT_DOUBLE_EQ(amounts().price, 10);
}

// Another workstation converts while the user reads the question: nothing is
// converted twice, and the user is told once this conversion's work is undone.
TEST_F(EurConversionTest, AConversionMadeWhileTheQuestionWaitsIsToldOnceTheWorkIsUndone)
{
    TSistemasIestatijumi w;
    w.show();
    prompts.answers = {kv::Prompts::Answer::Yes};
    // The flag is 0 when the button is pressed and 1 by the time the answer arrives, so a check
    // made before the question cannot notice it; the flag has to be checked again afterwards.
    // Matching the text ties the update to the question alone.
    prompts.whileShown = [&](const QString& text) {
        if (text.startsWith("Vai tiešām"))
            onOtherWorkstation("UPDATE N_ISI SET EUR_FLAG=1");
    };
    w.findChild<QPushButton*>("btEurParrekins")->click();
    EXPECT_EQ(prompts.lastMessage(), "Cenu pārrēķins uz EUR jau ir veikts !!!");
    // No prompt appeared while a transaction was open, so the refusal is shown after the rollback
    // and no locks are held while the user reads it.
    EXPECT_TRUE(prompts.shownInTransaction.isEmpty());
    EXPECT_DOUBLE_EQ(amounts().price, 10);
    EXPECT_EQ(logRows(), 0);
}

TEST_F(EurConversionTest, AnswerNoChangesNothing)
{
    TSistemasIestatijumi w;
    w.show();
    prompts.answers = {kv::Prompts::Answer::No};
    w.findChild<QPushButton*>("btEurParrekins")->click();
    // Has to be an assertion, because the next line indexes the first question.
    ASSERT_EQ(prompts.questions.size(), 1);
    EXPECT_EQ(prompts.questions[0], "Vai tiešām vēlaties veikt visu cenu un summu konvertāciju uz EUR ?");
    expectUnconverted();
    EXPECT_EQ(logRows(), 0);
}

TEST_F(EurConversionTest, FailedStatementRollsEverythingBack)
{
    // another workstation holds a lock on a template row: the last table fails
    kv::db::Connection other;
    other.open(databasePath());
    // Left uncommitted across the click, as the row lock lasts only as long as this transaction.
    kv::db::UnitOfWork otherUnit(other);
    Query::execute(otherUnit.transaction(), "UPDATE O_AUTOREKINI SET SUMMA=21");

    TSistemasIestatijumi w;
    w.show();
    w.findChild<QLineEdit*>("BANKNOS")->setText("Banka B");
    prompts.answers = {kv::Prompts::Answer::Yes};
    w.findChild<QPushButton*>("btEurParrekins")->click();
    ASSERT_FALSE(prompts.messages.isEmpty());
    EXPECT_TRUE(prompts.lastMessage().startsWith("Cenu pārrēķins neizdevās")) << prompts.lastMessage().toStdString();
    // Releases the lock; otherwise the repeated conversion below would fail at the same table.
    otherUnit.rollback();

    expectUnconverted();
    EXPECT_EQ(logRows(), 0);
    // The bank name typed in the window was posted in the same transaction, so it is rolled back
    // along with the amounts.
    EXPECT_TRUE(scalar("SELECT BANKNOS FROM N_ISI").isNull());
    // and the whole conversion can be repeated
    prompts.answers = {kv::Prompts::Answer::Yes};
    // Runs without the window; the queued Yes answers the question that askUser puts.
    EXPECT_EQ(EurConversion::run(nullptr, nullptr, {}, &EurConversion::askUser), EurConversion::Outcome::Converted);
    EXPECT_DOUBLE_EQ(amounts().price, 14.23);
    EXPECT_NEAR(amounts().template_, 28.457436, 1e-9);
}

// The accreditation date takes the typed dates of the one table
// (support/DateInputs.h) or refuses them with "Nav korekts datums !!!".
TEST_F(SystemSettingsTest, TheDateInputTakesTheTypedDatesOrRefusesThem)
{
    // Describes to the shared driver how to open the window, find the field, commit the entry and
    // read the result, where nullopt means the date was refused.
    const kv::test::DateInput input{
        "Sistēmas iestatījumi",
        [] {
            auto w = std::make_shared<TSistemasIestatijumi>();
            w->show();
            return std::shared_ptr<QWidget>(w);
        },
        [](QWidget* w) { return w->findChild<kv::ui::DateField*>("AKREDIT_DAT"); },
        [](QWidget* w, kv::ui::DateField*) { w->findChild<QPushButton*>("btSave")->click(); },
        [](QWidget* w) -> std::optional<QDate> {
            if (w->isVisible())
                return std::nullopt; // not saved: the window stays
            // Read from the store rather than the field, so the date has to have reached the
            // database.
            return SystemSettingsStore::load().value("AKREDIT_DAT").toDate();
        },
        true};
    kv::test::DriveTypedDates(input, prompts);
}
