#include "app/SessionEnd.h"
#include "core/Login.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <csignal>

using kv::test::DbTest;

class SessionEnd : public DbTest {};

// A workstation stopped by its desktop session (SIGTERM) or a terminal
// (SIGHUP, SIGINT) while a modal window is open still records when its user
// left, as a normal close does.
TEST_F(SessionEnd, ASignalDuringAModalWindowLeavesEveryLoopAndClosesTheLogonRow)
{
    kv::settings::kolvara()->setValue("Bazes/Test", databasePath());
    kv::core::LoginModel login;
    login.load();
    const auto r = login.confirm(0, "ADMIN", "");
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const int logon = kv::core::MainFormDati().LogonIsn;
    ASSERT_GT(logon, 0);

    kv::app::InstallSignalHandlers(qApp);
    bool innerLeft = false, outerLeft = false, timedOut = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { timedOut = true; QCoreApplication::exit(1); });
    guard.start(10000);
    QEventLoop outer;
    QTimer::singleShot(0, [&] {
        QEventLoop modal; // as a dialog's exec() runs one
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        modal.exec();
        innerLeft = true;
    });
    outer.exec();
    outerLeft = true;
    ASSERT_FALSE(timedOut) << "the signal did not end the loops";
    EXPECT_TRUE(innerLeft);
    EXPECT_TRUE(outerLeft);

    EXPECT_TRUE(kv::app::EndedBySignal());
    kv::app::EndSession();

    kv::db::Connection c;
    c.open(databasePath(), connectionOptions());
    kv::db::UnitOfWork read(c);
    const kv::db::RowSet row = kv::db::Query::select(read.transaction(),
        "SELECT END_TIME, LOGOFF FROM O_LOGON WHERE ISN = :I", {{"I", logon}});
    ASSERT_EQ(row.size(), 1);
    EXPECT_TRUE(row.value(0, "END_TIME").toDateTime().isValid());
    EXPECT_EQ(row.value(0, "LOGOFF").toString(), "OK");
    read.commit();
    c.close();
}
