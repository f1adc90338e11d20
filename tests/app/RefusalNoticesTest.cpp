// A settings file the system refuses while the windows go on is told on the
// screen: once for each file in a run, never from inside the window that is
// being made, and what the last windows could not write at the end is told
// once they are gone. On a real display under a window manager the notice
// stays above the windows of its program opened after it, and its title
// bar's close button answers it.
#include "app/RefusalNotices.h"
#include "core/Session.h"
#include "core/admin/BackupJob.h"
#include "core/admin/TArhivesana.h"
#include "platform/settings/Settings.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramWait.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <cstring>

#include "support/XDisplay.h" // last: the X11 headers' names would shadow others'

namespace {

using namespace kv::settings;

class RefusalNotices : public kv::test::SettingsTest {};

// A window that reads its settings when it is made and writes them when it
// ends, as the program's windows do.
class SettingsWindow : public QWidget {
public:
    SettingsWindow()
    {
        const Store s = kolvara();
        m_series = s ? s->value(QStringLiteral("Izrakstisana/Serija")).toString() : QString();
    }
    ~SettingsWindow() override
    {
        if (auto s = kolvara())
            s->setValue(QStringLiteral("Izrakstisana/Serija"), m_series + QStringLiteral("X"));
    }
    QString m_series;
};

// Settings larger than the files the program may write (a full disk, a
// quota): three windows made and closed meet the refusal six times; the
// user is told once, when the loop is next free, naming the file and the
// system's words; nothing is shown while a window is being made.
TEST_F(RefusalNotices, ARefusalMetByTheWindowsIsToldOnceWhenTheLoopIsFree)
{
    kv::app::InstallRefusalNotices();
    const auto uninstall = qScopeGuard([] { setRefusalTeller({}); });
    ASSERT_TRUE(makePrivateFolder(root()));
    const QString file = QDir(root()).filePath(QStringLiteral("Kolvara.ini"));
    ASSERT_TRUE(writePrivateFile(file, "[Izrakstisana]\nSerija=" + QByteArray(16 * 1024, 'R') + '\n'));
    {
        const kv::test::FileSizeLimit limit(8 * 1024);
        ASSERT_TRUE(limit.isSet());
        for (int i = 0; i < 3; ++i) {
            SettingsWindow window;
            EXPECT_TRUE(window.m_series.isEmpty());
            EXPECT_TRUE(prompts.messages.isEmpty()) << "told while the window was being made";
        }
        kv::test::settleEvents();
    }
    ASSERT_EQ(prompts.messages.size(), 1);
    const QString told = prompts.messages.first().text;
    EXPECT_TRUE(told.contains(file)) << told.toStdString();
    EXPECT_TRUE(told.contains(QString::fromLocal8Bit(std::strerror(EFBIG)))) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("netiek saglabāts"))) << told.toStdString();
    EXPECT_EQ(prompts.messages.first().icon, kv::Prompts::Icon::Warning);
}

// The last window closes at the end of the run, after the event loop: what
// it could not write is told when the program shows what is left, once.
TEST_F(RefusalNotices, WhatTheLastWindowsCouldNotWriteIsToldAtTheEnd)
{
    kv::app::InstallRefusalNotices();
    const auto uninstall = qScopeGuard([] { setRefusalTeller({}); });
    ASSERT_TRUE(makePrivateFolder(root()));
    const QString file = QDir(root()).filePath(QStringLiteral("KALTEP.ini"));
    const QByteArray before = "[Virsraksti]\nVirsraksts1=" + QByteArray(8000, 'K') + '\n';
    ASSERT_TRUE(writePrivateFile(file, before));
    {
        const kv::test::FileSizeLimit limit(8 * 1024);
        ASSERT_TRUE(limit.isSet());
        Store s = kaltep();
        ASSERT_TRUE(s);
        s->setValue(QStringLiteral("Virsraksti/Virsraksts2"), QString(600, u'Ā'));
    }
    kv::app::ShowRefusalNotices();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_TRUE(prompts.messages.first().text.contains(file)) << prompts.messages.first().text.toStdString();
    QFile kept(file);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    kv::app::ShowRefusalNotices();
    EXPECT_EQ(prompts.messages.size(), 1);
}

// "Datu arhivēšana" of a server's database whose login file, the
// installation's, the program may not use: the backup's box tells the file
// and what to do, as its answer, and that is the one box; the notice of a
// refused file is not shown beside it.
TEST_F(RefusalNotices, ARefusedLoginFileMetByTheBackupIsToldInItsBoxAlone)
{
    kv::app::InstallRefusalNotices();
    const auto uninstall = qScopeGuard([] { setRefusalTeller({}); });
    auto& session = kv::core::MainFormDati();
    const QString user = session.UserName;
    session.UserName = QStringLiteral("ADMIN");
    const auto restore = qScopeGuard([&] { session.UserName = user; });
    ASSERT_TRUE(makePrivateFolder(root()));
    const QString installation = credentialsFile();
    ASSERT_TRUE(QFile::link(tempPath(QStringLiteral("VINU.ini")), installation));
    ASSERT_TRUE(QDir().mkpath(tempPath(QStringLiteral("arhivi"))));

    kv::core::TArhivesana w;
    w.DatabasePath = QStringLiteral("127.0.0.1/1:/nav/STUDENTS.FDB");
    w.show();
    w.findChild<QLineEdit*>(QStringLiteral("shArhivaKatalogs"))->setText(tempPath(QStringLiteral("arhivi/x.zip")));
    w.findChild<QCheckBox*>(QStringLiteral("chkVeidotNoDat"))->setChecked(false);
    w.findChild<QLineEdit*>(QStringLiteral("shArhivaVards"))->setText(QStringLiteral("kopija"));
    QSignalSpy done(w.job(), &kv::core::BackupJob::finished);
    w.findChild<QPushButton*>(QStringLiteral("btArhivet"))->click();
    ASSERT_TRUE(!done.isEmpty() || done.wait(60000));
    kv::test::settleEvents();
    kv::app::ShowRefusalNotices();

    ASSERT_EQ(prompts.messages.size(), 1) << prompts.lastMessage().toStdString();
    EXPECT_TRUE(prompts.messages.first().shown.startsWith(QStringLiteral("Arhīva fails nav izveidots !!!\nKolvara "
                                                                         "neizmanto failu ")
                                                          + installation + QStringLiteral(" !!!\n")))
        << prompts.messages.first().shown.toStdString();
}

// The notice comes of itself a moment after a window closed, and the user
// may already be pressing a button in another window ("Beigt darbu"): with
// the real boxes, that press is taken while the notice is up, not swallowed
// by it, and the notice is shown all the same; one the end closed with the
// windows before it was answered is told again after them.
TEST_F(RefusalNotices, AButtonPressedAsTheNoticeComesUpIsNotLost)
{
    kv::app::InstallRefusalNotices();
    const auto uninstall = qScopeGuard([] { setRefusalTeller({}); });
    kv::setPrompts(nullptr); // the real boxes: what blocks a window is theirs
    const auto scripted = qScopeGuard([this] { kv::setPrompts(&prompts); });
    ASSERT_TRUE(makePrivateFolder(root()));
    const QString file = QDir(root()).filePath(QStringLiteral("Kolvara.ini"));
    ASSERT_TRUE(writePrivateFile(file, "[Izrakstisana]\nSerija=" + QByteArray(16 * 1024, 'R') + '\n'));

    QWidget main;
    auto* end = new QPushButton(QStringLiteral("Beigt darbu"), &main);
    main.resize(300, 100);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    QSignalSpy pressed(end, &QPushButton::clicked);
    {
        const kv::test::FileSizeLimit limit(8 * 1024);
        ASSERT_TRUE(limit.isSet());
        SettingsWindow window; // its end meets the refusal, and the notice is queued
    }
    QStringList shown;
    bool clicked = false;
    // once the notice is up: the press through the window system, as a
    // person's, and then the notice answered
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, &main, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                shown << box->text();
        if (shown.isEmpty())
            return;
        look.stop();
        QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, end->geometry().center());
        clicked = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->close();
    });
    look.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return clicked; }, kv::test::kProgramWaitMs)) << "no notice came up to be answered";
    kv::test::settleEvents();

    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().contains(file)) << shown.first().toStdString();
    EXPECT_EQ(pressed.count(), 1) << "the press was swallowed by the notice";

    // the notice was closed with the windows, as the program's end closes
    // them, not answered: it is told again once they are gone, and once
    kv::setPrompts(&prompts);
    kv::app::ShowRefusalNotices();
    ASSERT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(prompts.messages.first().text, shown.first());
    kv::app::ShowRefusalNotices();
    EXPECT_EQ(prompts.messages.size(), 1);
}

} // namespace

namespace {

// The notice probe (probe/NoticeProbe.cpp) on the display `x`, with `args`.
bool startProbe(QProcess& p, const kv::test::XDisplay& x, const QStringList& args)
{
    p.setProcessEnvironment(x.environment());
    p.start(kv::test::buildPath(QStringLiteral(KV_NOTICE_PROBE)), args);
    return kv::test::WaitStarted(p);
}

// The X11 id the probe said for its window `name` ("notice 0x…").
Window saidWindow(const QByteArray& said, const char* name)
{
    const QRegularExpression line(QStringLiteral("^%1 0x([0-9a-f]+)$").arg(QLatin1String(name)),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = line.match(QString::fromUtf8(said));
    return m.hasMatch() ? Window(m.captured(1).toULong(nullptr, 16)) : Window(0);
}

} // namespace

// The program's notice on a display under a window manager (openbox): a
// window of the program opened after it and worked in (activated as from
// a task bar) does not cover it, while another program's window does (the
// notice keeps above its own program, not above the whole desktop). Closed
// with its title bar's close button, it was answered and is not told again
// at the end; one the end closed with the windows is told again.
TEST(RefusalNoticesOnDisplay, TheNoticeStaysAboveItsProgramsWindowsAndItsCloseButtonAnswersIt)
{
    for (const bool closedByPerson : {true, false}) {
        SCOPED_TRACE(closedByPerson ? "closed with the title bar's button" : "closed by the end");
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        kv::test::XDisplay x;
        ASSERT_TRUE(x.isOpen()) << "no display of the test's own (Xvfb, libX11, libXtst)";
        ASSERT_TRUE(x.startWindowManager(dir.filePath(QStringLiteral("wm")))) << "no window manager (openbox)";
        const QString settings = dir.filePath(QStringLiteral("ORVELIN"));
        ASSERT_TRUE(kv::settings::makePrivateFolder(settings));
        const QString file = QDir(settings).filePath(QStringLiteral("Kolvara.ini"));
        ASSERT_TRUE(kv::settings::writePrivateFile(file, "[Izrakstisana]\nSerija=R\n"));

        QProcess probe;
        ASSERT_TRUE(startProbe(probe, x, {settings}));
        QByteArray said;
        ASSERT_TRUE(kv::test::WaitForOutput(probe, "notice 0x", said)) << said.toStdString()
                                                                       << probe.readAllStandardError().toStdString();
        ASSERT_TRUE(kv::test::WaitForOutput(probe, "main 0x", said)) << said.toStdString();
        const Window notice = saidWindow(said, "notice");
        ASSERT_TRUE(x.waitUntil([&] { return x.stacking().contains(notice); }, &probe)) << "the notice was not shown";

        // a window of the program opened after it, and worked in
        probe.write("open\n");
        ASSERT_TRUE(kv::test::WaitForOutput(probe, "later 0x", said)) << said.toStdString();
        const Window later = saidWindow(said, "later");
        ASSERT_TRUE(x.waitUntil([&] { return x.stacking().contains(later); }, &probe));
        ASSERT_TRUE(x.taken(later, &probe)); // its own raising and activation asked for
        ASSERT_TRUE(x.activate(later));
        ASSERT_TRUE(x.waitUntil([&] { return x.active() == later; }, &probe)) << "the later window never had the focus";
        QList<Window> order = x.stacking();
        EXPECT_GT(order.indexOf(notice), order.indexOf(later)) << "the window opened after the notice covers it";

        // another program's window worked in covers it
        QProcess other;
        ASSERT_TRUE(startProbe(other, x, {QStringLiteral("--other")}));
        QByteArray otherSaid;
        ASSERT_TRUE(kv::test::WaitForOutput(other, "other 0x", otherSaid)) << otherSaid.toStdString();
        const Window another = saidWindow(otherSaid, "other");
        ASSERT_TRUE(x.waitUntil([&] { return x.stacking().contains(another); }, &other));
        ASSERT_TRUE(x.taken(another, &other));
        ASSERT_TRUE(x.activate(another));
        ASSERT_TRUE(x.waitUntil([&] { return x.active() == another; }, &other))
            << "the other program never had the focus";
        order = x.stacking();
        EXPECT_GT(order.indexOf(another), order.indexOf(notice)) << "the notice stays above another program's window";
        other.kill();
        kv::test::WaitFinished(other);

        if (closedByPerson) {
            ASSERT_TRUE(x.closeByManager(notice));
            ASSERT_TRUE(kv::test::WaitForOutput(probe, "notice closed", said)) << said.toStdString();
        }
        probe.write("end\n");
        ASSERT_TRUE(kv::test::WaitForOutput(probe, "ended", said)) << said.toStdString();
        ASSERT_TRUE(kv::test::WaitFinished(probe));
        const QString told = QString::fromUtf8(said);
        const qsizetype toldAgain = told.count(QStringLiteral("\ntold "));
        if (closedByPerson) {
            EXPECT_EQ(toldAgain, 0) << "the notice its close button answered is told again: " << told.toStdString();
        } else {
            EXPECT_EQ(toldAgain, 1) << told.toStdString();
            EXPECT_TRUE(told.contains(file)) << told.toStdString();
        }
    }
}
