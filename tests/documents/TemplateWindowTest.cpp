/*
 * Drives the template window TDiplLigumuTeksti through its own widgets and checks which file it
 * would open, how the registry reuses it and which right it asks for. The fixture swaps the file
 * viewer for a recorder, so a click on the open button adds a path to the opened list and starts
 * no program. The working folder, registry, file viewer and user data are shared by the whole
 * process, so TearDown restores or clears them after each test.
 */
#include "documents/RegisterDocuments.h"
#include "core/FileViewing.h"
#include "documents/TDiplLigumuTeksti.h"
#include "documents/WordEngine.h"
#include "platform/settings/Settings.h"

#include "core/Rights.h"
#include "core/Session.h"
#include "core/WindowIds.h"
#include "core/Registry.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

using namespace kv::documents;

namespace {

class TemplateWindow : public kv::test::SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        m_cwd = QDir::currentPath();
        QDir().mkpath(tempPath(QStringLiteral("veidnes")));
        QDir::setCurrent(tempPath(QStringLiteral("veidnes")));
        // the templates are kept in the configured template folder
        kv::settings::kolvara()->setValue(QLatin1String(TemplateFolderKey), tempPath(QStringLiteral("veidnes")));
        // The recorder captures this, so it must not outlive the fixture; TearDown puts an empty
        // viewer in its place.
        kv::core::SetFileViewer([this](const QString& file) {
            opened << file;
            return true;
        });
        kv::core::MainFormDati().UserName = QStringLiteral("ADMIN");
    }
    void TearDown() override
    {
        // A window opened through the registry survives being closed, so without this it would
        // reach the next test with its old choice.
        kv::core::Registry::instance().clear();
        kv::core::SetFileViewer({});
        QDir::setCurrent(m_cwd);
        kv::core::MainFormDati().clearValues();
        SettingsTest::TearDown();
    }

    QStringList opened;
    QString m_cwd;
};

} // namespace

TEST_F(TemplateWindow, ShowsTheChoicesAndMarkers)
{
    TDiplLigumuTeksti w(nullptr);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Diploma / līguma formas labošana"));
    EXPECT_EQ(w.Choice(), 0);
    QStringList labels;
    // The comparison covers order and number as well as text, so a QLabel added to the window for
    // anything but a marker fails this test.
    for (QLabel* label : w.findChildren<QLabel*>())
        labels << label->text();
    EXPECT_EQ(labels, TDiplLigumuTeksti::MarkerList());
    EXPECT_EQ(labels.size(), 13);
    EXPECT_EQ(labels.first(), QStringLiteral("<DIPL_NR> - Diploma numurs"));
    EXPECT_EQ(labels.last(), QStringLiteral("<ATZ_ATSIFR> - Atzīmes atšifrējums vārdiem"));

    // The position in the list is the choice number: choice 1 is DiplomaPielEN.docx, which the
    // next test uses.
    const QStringList files = {QStringLiteral("DiplomaPielLV.docx"), QStringLiteral("DiplomaPielEN.docx"),
                               QStringLiteral("DiplomaPielIT.docx"), QStringLiteral("StudijuLigums.docx")};
    for (int i = 0; i < 4; ++i) {
        w.SetChoice(i);
        EXPECT_EQ(w.TemplateFile(), QDir(QDir::currentPath()).filePath(files[i]));
    }
}

TEST_F(TemplateWindow, OpensTheChosenTemplateForEditing)
{
    TDiplLigumuTeksti w(nullptr);
    w.SetChoice(1);
    auto* open = w.findChild<QPushButton*>(QStringLiteral("btIelasit"));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->text(), QStringLiteral("Atvērt MsWord"));
    // The template does not exist yet, so this click must open nothing and name the file in a
    // message.
    open->click();
    EXPECT_TRUE(opened.isEmpty());
    EXPECT_TRUE(prompts.lastMessage().contains(QStringLiteral("DiplomaPielEN.docx")));

    QFile file(QDir(QDir::currentPath()).filePath(QStringLiteral("DiplomaPielEN.docx")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    open->click();
    EXPECT_EQ(opened, QStringList({w.TemplateFile()}));
}

TEST_F(TemplateWindow, OneInstanceFromTheRegistryKeepsItsChoice)
{
    RegisterDocuments(kv::core::Registry::instance());
    auto& registry = kv::core::Registry::instance();
    auto* w = qobject_cast<TDiplLigumuTeksti*>(registry.openWindow(QString::fromLatin1(kv::ids::TemplateTexts), nullptr));
    ASSERT_TRUE(w);
    w->SetChoice(3);
    // The pointer is used again after this click, so closing has to hide the window and not delete
    // it.
    w->findChild<QPushButton*>(QStringLiteral("btClose"))->click();
    EXPECT_FALSE(w->isVisible());
    auto* again = qobject_cast<TDiplLigumuTeksti*>(registry.openWindow(QString::fromLatin1(kv::ids::TemplateTexts), nullptr));
    EXPECT_EQ(again, w);
    EXPECT_EQ(again->Choice(), 3);
    EXPECT_TRUE(again->isVisible());
    EXPECT_TRUE(prompts.messages.isEmpty());
}

TEST_F(TemplateWindow, TurnsAwayAUserWithoutTheRight)
{
    kv::core::MainFormDati().UserName = QStringLiteral("ANNA");
    // Entry 19 has all four flags and still does not open the window, while entry 20 with just the
    // first flag does.
    kv::core::MainFormDati().UserRights = kv::core::RightsEntry(QStringLiteral("19"), true, true, true, true);
    TDiplLigumuTeksti w(nullptr);
    w.show();
    EXPECT_EQ(prompts.lastMessage(), kv::core::NoRightMessage());
    // The message is expected as soon as show() returns, the hiding only once the pending events
    // have run.
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());

    prompts.messages.clear();
    kv::core::MainFormDati().UserRights += kv::core::RightsEntry(QStringLiteral("20"), true, false, false, false);
    // The same window object is shown again, so the rights have to be checked at each show and not
    // just at construction.
    w.show();
    QCoreApplication::processEvents();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(prompts.messages.isEmpty());
}
