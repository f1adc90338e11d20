// Every file shown to the user goes to the desktop's program for its kind,
// and a file the desktop cannot open is told, never passed over.
#include "UrlCatcher.h"
#include "core/FileViewing.h"
#include "support/TestSupport.h"

#include <QDesktopServices>
#include <QFile>
#include <gtest/gtest.h>

namespace {

class FileViewingTest : public kv::test::SettingsTest {
protected:
    void TearDown() override
    {
        kv::core::SetFileViewer({});
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        SettingsTest::TearDown();
    }
};

} // namespace

TEST_F(FileViewingTest, TheDesktopOpensTheFileOrTheUserIsTold)
{
    const QString file = tempPath("lekcija.pdf");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4\n");
    }
    // the desktop's own road: its program for the kind gets the file
    kv::test::UrlCatcher desktop;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &desktop, "open");
    EXPECT_TRUE(kv::core::ViewFile(file));
    EXPECT_EQ(desktop.opened, QList<QUrl>{QUrl::fromLocalFile(file)});
    EXPECT_TRUE(prompts.messages.isEmpty());

    // no program for the kind: the user hears it, with the file named
    const struct {
        const char* what;
        QString failure;
        QString told;
    } cases[] = {
        {"the usual words", {},
         "Failu neizdevās atvērt !!!\n" + file + "\nŠajā datorā nav programmas, kas atver šāda veida failus."},
        {"the caller's words", "Veidni \"" + file + "\" neizdevās atvērt !!!", "Veidni \"" + file + "\" neizdevās atvērt !!!"},
    };
    QStringList asked;
    kv::core::SetFileViewer([&](const QString& path) {
        asked << path;
        return false;
    });
    for (const auto& c : cases) {
        prompts.messages.clear();
        EXPECT_FALSE(kv::core::ViewFile(file, nullptr, c.failure)) << c.what;
        ASSERT_EQ(prompts.messages.size(), 1) << c.what;
        EXPECT_EQ(prompts.messages[0].text, c.told) << c.what;
        EXPECT_EQ(prompts.messages[0].icon, kv::Prompts::Icon::Warning) << c.what;
    }
    EXPECT_EQ(asked, QStringList({file, file}));
    EXPECT_EQ(desktop.opened.size(), 1);
}

// A run over many files hears which were not opened and tells the user once
// itself: no box per file, and after the first failure the desktop is not
// asked again. Once the run is over, a file not opened is told again.
TEST_F(FileViewingTest, ARunHoldsTheFilesNotOpenedAndAsksTheDesktopOnce)
{
    int asked = 0;
    kv::core::SetFileViewer([&](const QString&) {
        ++asked;
        return false;
    });
    const QStringList files{tempPath("a.docx"), tempPath("b.docx"), tempPath("c.docx")};
    {
        kv::core::HeldRunMessages held;
        for (const QString& file : files)
            EXPECT_FALSE(kv::core::ViewFile(file));
        EXPECT_EQ(held.files(), files);
    }
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(prompts.messages.isEmpty());
    EXPECT_FALSE(kv::core::ViewFile(files[0]));
    EXPECT_EQ(prompts.messages.size(), 1);
    EXPECT_EQ(asked, 2);
}
