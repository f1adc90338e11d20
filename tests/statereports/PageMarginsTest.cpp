#include "StateFixture.h"

#include "platform/report/Fonts.h"
#include "statereports/StatLayout.h"
#include "statereports/StatPages.h"
#include "statereports/TPrKoledza2.h"

using namespace kv::statereports;
using namespace kv::statereports::test;
using kv::report::TextItem;

namespace {

// A college whose names and figures fill their cells: a long programme
// name, counts of two digits, every page of the form.
class PageMargins : public StateTest {
protected:
    void SetUp() override
    {
        StateTest::SetUp();
        const int long1 = programme("41777", "Viesnīcu un restorānu pakalpojumu vadība un organizēšana", 2);
        for (int i = 0; i < 12; ++i)
            student(QStringLiteral("S%1").arg(i),
                    {{"ISSTUDPROGR", i % 2 ? long1 : progA}, {"IMATRIK_NR", "I-1"}, {"IMATRIK_DAT", QDate(2026, 9, 1)},
                     {"KURSS", 1}, {"GRUPA", "VR-1"}, {"DZIM_DAT", QDate(2000 + i % 3, 3, 3)}, {"DZIMUMS", i % 2},
                     {"STUDIJU_FINANSEJUMS", 0}});
        exec("INSERT INTO O_PAVELE_HD (ISPAVELE, DATUMS, NUMURS, DZESTS) VALUES (" + QString::number(enrolKind)
             + ", '2026-08-30', 'R-1', 0)");
        exec("INSERT INTO O_PAVELE_DT (ISPAVELE_HD, ISSTUDENTS, DZESTS) SELECT (SELECT MAX(ISN) FROM O_PAVELE_HD), ISN, 0 "
             "FROM N_STUDENTS");
    }

    // Every framed text of the pages: kept clear of its frame by the inner
    // margin (narrower only where a word would not fit), each line fitting
    // inside it, no word broken by it and no part of the text left out; above
    // and below too, wherever the cell is high enough for the margin.
    static void expectMargins(const kv::report::Document& doc, const QString& page)
    {
        int framed = 0;
        for (const kv::report::Page& p : doc.pages)
            for (const TextItem& t : p.texts) {
                if (t.frame.sides == kv::report::FrameNone || t.text.trimmed().isEmpty())
                    continue;
                ++framed;
                const std::string where = page.toStdString() + ": " + t.text.toStdString();
                double widest = 0;
                for (const QString& w : t.text.simplified().split(u' '))
                    widest = std::max(widest, kv::report::textWidth(w, t.font));
                EXPECT_GE(t.padding, std::min(CellPadding, (t.rect.width() - widest) / 2) - 1e-9) << where;
                EXPECT_GT(t.padding, 0) << where;
                for (const QString& line : t.lines)
                    EXPECT_LE(kv::report::textWidth(line.trimmed(), t.font), t.rect.width() - 2 * t.padding + 1e-6) << where;
                EXPECT_EQ(t.lines.join(u' ').simplified(), t.text.simplified()) << where << ": cut short";
                const QRectF block = kv::report::textBlock(t);
                EXPECT_GE(block.top(), t.rect.top() - 1e-9) << where;
                EXPECT_LE(block.bottom(), t.rect.bottom() + 1e-9) << where;
                if (t.rect.height() >= block.height() + 2 * CellPadding) {
                    EXPECT_GE(block.top(), t.rect.top() + CellPadding - 1e-9) << where << ": touches the frame above";
                    EXPECT_LE(block.bottom(), t.rect.bottom() - CellPadding + 1e-9) << where << ": touches the frame below";
                }
            }
        if (page != QLatin1String("spTitullapa")) {
            EXPECT_GT(framed, 10) << page.toStdString();
        }
    }
};

} // namespace

TEST_F(PageMargins, EveryCellOfEveryPageKeepsItsInnerMargin)
{
    const auto factories = StatPageFactories();
    ASSERT_EQ(factories.size(), 16);
    for (auto it = factories.cbegin(); it != factories.cend(); ++it) {
        std::unique_ptr<StatPage> page = it.value()();
        page->Gads = 2026;
        page->Dala = 1;
        const kv::report::LayoutResult r = page->layout();
        ASSERT_TRUE(r.ok()) << it.key().toStdString();
        expectMargins(r.document, it.key());
    }
    // table 1: the long name wraps inside its cell, right of the frame
    TPrParskatsTabula1 t1;
    const kv::report::LayoutResult r1 = t1.layout();
    ASSERT_TRUE(r1.ok());
    const TextItem* name = r1.document.pages.value(0).find("Viesnīcu un restorānu pakalpojumu vadība un organizēšana");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->lines.size(), 2);
    // at the top of its cell, clear of the frame above it
    EXPECT_EQ(name->alignment & Qt::AlignVertical_Mask, Qt::AlignTop);
    EXPECT_NEAR(kv::report::textBlock(*name).top(), name->rect.top() + CellPadding, 1e-9);

    TPrKoledza2 k;
    k.AtskDatNo = QDate(2026, 9, 1);
    k.AtskDatLidz = QDate(2026, 9, 30);
    const kv::report::LayoutResult rk = k.layout();
    ASSERT_TRUE(rk.ok());
    expectMargins(rk.document, "KOLEDŽA-2");
    EXPECT_EQ(namedTexts(rk.document, "SumKopa"), QStringList{"12"});
}
