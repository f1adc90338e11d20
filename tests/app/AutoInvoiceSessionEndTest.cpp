// The automatic invoices over a whole college (20,000 students, a template
// of tuition each and one of a dormitory for every third) started from the
// invoices window and ended half-way by the desktop session's end (SIGTERM,
// the program's real handler): no student's invoice is begun once the
// signal has come in, nothing of the run is stored, nobody is told, and the
// window does not read its list again before the program goes.
#include "app/SessionEnd.h"
#include "core/ui/DateField.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/Progress.h"
#include "finance/TAutoRekiniNoSar.h"
#include "finance/TIzrakstisana.h"
#include "platform/db/Query.h"
#include "support/ProgramSeams.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <csignal>
#include <cstdio>

namespace {

constexpr int kStudents = 20000;

class AutoInvoiceSessionEnd : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // an end signal leaves every loop started after it at once until the
        // application's own loop has run again: run before and after the
        // test, so it neither depends on nor spoils the tests around it
        kv::test::runApplicationAgain();
        kv::test::setProgressShowDelay(0);
    }
    void TearDown() override
    {
        kv::test::setProgressShowDelay({});
        kv::test::runApplicationAgain();
        kv::app::ForgetEndSignals();
        DbTest::TearDown();
    }
};

TEST_F(AutoInvoiceSessionEnd, ASessionEndHalfWayStoresNothingAndEndsAtOnce)
{
    exec("EXECUTE BLOCK (N INTEGER = :N) AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= N) DO BEGIN "
         "INSERT INTO N_STUDENTS (VARDS, UZVARDS, PERS_KODS) VALUES ('Jānis', 'S' || LPAD(: I, 5, '0'), 'K' || : I); "
         "I = I + 1; END END",
         {{"N", kStudents}});
    const int fee = insertRow("INSERT INTO N_PRECE (GNOS, PARDCENA1, NODOKLIS) VALUES ('Mācību maksa', 121, 21) RETURNING ISN");
    const int dorm = insertRow("INSERT INTO N_PRECE (GNOS, PARDCENA1, NODOKLIS) VALUES ('Kopmītne', 60, 0) RETURNING ISN");
    exec("INSERT INTO O_AUTOREKINI (ISSTUDENTS, ISPRECE, SUMMA, MENESIS_9, DEL_FLAG) SELECT ISN, :P, 121, 1, 0 FROM N_STUDENTS",
         {{"P", fee}});
    exec("INSERT INTO O_AUTOREKINI (ISSTUDENTS, ISPRECE, SUMMA, MENESIS_9, DEL_FLAG) "
         "SELECT ISN, :P, 60, 1, 0 FROM N_STUDENTS WHERE MOD(ISN, 3) = 0",
         {{"P", dorm}});
    const int templates = scalar("SELECT COUNT(*) FROM O_AUTOREKINI").toInt();
    ASSERT_GT(templates, kStudents);

    kv::finance::TIzrakstisana window;
    window.show();
    // the handler's watch goes with the test: none is left to the tests after it
    QObject session;
    kv::app::InstallSignalHandlers();
    kv::app::ListenForEndSignals(&session);
    constexpr int signalAt = 5000;
    int heard = 0;
    int afterSignal = 0;
    int readAgain = 0;
    QElapsedTimer sinceSignal;
    QObject::connect(window.invoiceGrid(), &kv::ui::KeyedGrid::rowsRead, &window, [&] {
        if (sinceSignal.isValid())
            ++readAgain;
    });
    const auto atTheDialog = [&](QDialog* d) {
        auto* dialog = qobject_cast<kv::finance::TAutoRekiniNoSar*>(d);
        ASSERT_NE(dialog, nullptr);
        dialog->dateField()->setDate(QDate(2025, 9, 1));
        dialog->monthBox(8)->setChecked(true);
        ASSERT_EQ(dialog->list()->count(), templates);
        QObject::connect(dialog->findChild<QStatusBar*>(), &QStatusBar::messageChanged, dialog, [&](const QString& text) {
            if (text.isEmpty())
                return;
            if (sinceSignal.isValid()) {
                ++afterSignal;
                return;
            }
            if (++heard == signalAt) {
                sinceSignal.start();
                std::raise(SIGTERM);
            }
        });
        dialog->createButton()->click();
    };
    QEventLoop outer;
    QTimer::singleShot(0, &window, [&] {
        kv::test::whenModal(atTheDialog);
        window.autoInvoices();
        outer.exit(); // also when the signal did not end it
    });
    outer.exec();
    const qint64 ended = sinceSignal.isValid() ? sinceSignal.elapsed() : -1;
    std::printf("from the signal to the end of every loop: %lld ms\n", static_cast<long long>(ended));

    EXPECT_TRUE(kv::app::EndedBySignal());
    EXPECT_EQ(heard, signalAt);
    // at most the student whose unit was already on its way when the signal came
    EXPECT_LE(afterSignal, 1) << "students invoiced after the signal";
    EXPECT_EQ(readAgain, 0) << "the invoices window read its list again after the signal";
    EXPECT_TRUE(prompts.messages.isEmpty()) << prompts.lastMessage().toStdString();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_PAVOUT_HD").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_PAVOUT_DT").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_OPERACIJAS").toInt(), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM O_PAVOUT_SERIJA").toInt(), 0);
}

} // namespace
