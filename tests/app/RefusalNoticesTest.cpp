// A settings file the system refuses while the windows go on is told on the
// screen: once for each file in a run, never from inside the window that is
// being made, and what the last windows could not write at the end is told
// once they are gone.
#include "app/RefusalNotices.h"
#include "core/Session.h"
#include "core/admin/BackupJob.h"
#include "core/admin/TArhivesana.h"
#include "platform/settings/Settings.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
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
    const auto press = [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                shown << box->text();
        QTest::mouseClick(main.windowHandle(), Qt::LeftButton, {}, end->geometry().center());
        clicked = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                box->close();
    };
    QTimer::singleShot(300, &main, press);
    QTRY_VERIFY_WITH_TIMEOUT(clicked, 20000);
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
