/*
 * Runs report previews with real windows and checks their result, page texts, callbacks and saved
 * text. The fixture fills a report with 80 rows and counts layouts and closings through the
 * report's own hooks. Because preview() returns only once its window is closed, the window is
 * driven from a timer callback queued beforehand. A separate table test covers the file names
 * suggested from report titles.
 */
#include "ReportTestUtil.h"

#include "platform/codepage/Cp1257.h"
#include "platform/report/Preview.h"
#include "platform/report/PreviewWindow.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kv::report;
using kv::report::test::rowSet;

namespace {

class ReportPreview : public kv::test::SettingsTest {
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        QList<QVariantList> rows;
        for (int i = 1; i <= 80; ++i)
            rows << QVariantList{QStringLiteral("Studente Žanete %1").arg(i)};
        report.setTitle("Studentu saraksts");
        report.setRows(rowSet({"NAME"}, rows));
        report.setBeforePrint([this] { ++layouts; return true; });
        // Each row is 6 high, so 80 rows take 480 and run on to a second page, which the paging
        // checks rely on.
        report.detail().setHeight(6).addField("NAME", {0, 0, 100, 5});
        report.setOnPreviewClosed([this] { ++closed; });
    }

    static QList<PreviewWindow*> previewWindows()
    {
        QList<PreviewWindow*> out;
        // Qt also lists hidden top-level widgets, so a closed window not yet deleted must be
        // filtered out by visibility.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<PreviewWindow*>(w); p && p->isVisible())
                out << p;
        return out;
    }

    Report report;
    int layouts = 0;
    int closed = 0;
};

} // namespace

TEST_F(ReportPreview, OpensPagesThroughSavesAndReturnsWhenClosed)
{
    const QString saved = tempPath("saraksts.txt");
    prompts.files.push_back(saved);
    PreviewResult second = PreviewResult::Closed;
    QStringList pageTexts;
    QString caption;
    bool found = false;

    // Queued before preview() blocks, this runs inside its event loop. Here openPreview() hands
    // back the window already showing; it gives null once that is closed.
    QTimer::singleShot(0, [&] {
        PreviewWindow* window = openPreview(report);
        found = window != nullptr && previewWindows() == QList<PreviewWindow*>{window};
        if (window) {
            caption = window->windowTitle();
            pageTexts << window->pageText();
            window->nextPage();
            pageTexts << window->pageText();
            window->lastPage();
            window->nextPage(); // stays on the last page
            pageTexts << window->pageText();
            window->zoomIn();
            second = preview(report); // the same report: returns at once
            window->save();
        }
        // Closing is what lets the outer preview() return; without it the test would hang.
        for (PreviewWindow* w : previewWindows())
            w->close();
    });
    const PreviewResult first = preview(report);

    EXPECT_TRUE(found);
    EXPECT_EQ(first, PreviewResult::Closed);
    EXPECT_EQ(second, PreviewResult::AlreadyOpen);
    EXPECT_EQ(caption, "Studentu saraksts");
    EXPECT_EQ(pageTexts, QStringList({"Lappuse 1 no 2", "Lappuse 2 no 2", "Lappuse 2 no 2"}));
    // Neither the second preview() call nor the save laid the report out again.
    EXPECT_EQ(layouts, 1);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(openPreview(report), nullptr);
    EXPECT_TRUE(previewWindows().isEmpty());

    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kv::cp1257::decode(file.readAll()).contains("Studente Žanete 80"));
}

TEST_F(ReportPreview, NoDataAndCancelShowNoWindow)
{
    report.setRows(rowSet({"NAME"}, {}));
    EXPECT_EQ(preview(report), PreviewResult::NoData);
    EXPECT_TRUE(previewWindows().isEmpty());

    int cancelled = 0;
    report.setOnDrawCancelled([&] { ++cancelled; });
    // Replaces the counting hook. The rows are still empty, so getting Cancelled shows that a
    // refusal wins over NoData.
    report.setBeforePrint([] { return false; });
    EXPECT_EQ(preview(report), PreviewResult::Cancelled);
    EXPECT_EQ(cancelled, 1);
    EXPECT_EQ(closed, 0);
    EXPECT_TRUE(previewWindows().isEmpty());
}

TEST(ReportFileName, KeepsLettersOfAnyAlphabetAndNothingUnsafe)
{
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Vērtējumu lapa", "Vērtējumu lapa"},
        {"Pārskats KOLEDŽA-2", "Pārskats KOLEDŽA-2"},
        {"Sekmes 2024/2025: grupa \"A\"", "Sekmes 2024_2025_ grupa _A_"},
        {"Studentu līgumi", "Studentu līgumi"},
        {"Žurnāls: ĶĒNIŅŠ/Čakste", "Žurnāls_ ĶĒNIŅŠ_Čakste"},
        {"../../etc", ".._.._etc"},
        {"  ", "Atskaite"},
    };
    // In "Sekmes 2024/2025: grupa "A"" the slash, colon and both quotes each become "_", while
    // blanks inside stay; a title of blanks alone gives "Atskaite".
    for (const auto& c : cases)
        EXPECT_EQ(SuggestedReportFileName(QString::fromUtf8(c.title)), QString::fromUtf8(c.name)) << c.title;
}
