// A settings file the system refuses while the windows go on is told on the
// screen: once for each file in a run, never from inside the window that is
// being made, and what the last windows could not write at the end is told
// once they are gone.
#include "app/RefusalNotices.h"
#include "platform/settings/Settings.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QScopeGuard>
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

} // namespace
