/*
 * Builds small reports in code, lays them out and checks the pages that result: texts, places in
 * millimetres, line breaks, fonts, pictures and the status. Rows and bands go into a Report,
 * layout() returns a LayoutResult, and the tests find the printed items by their text or by the
 * name given with setName. Where the items alone cannot prove the look, a page is painted into an
 * image and searched for dark pixels. Several callbacks capture locals of their test by reference,
 * so these locals must live until the last layout() call.
 */
#include "ReportTestUtil.h"

#include "platform/clock/Clock.h"
#include "platform/report/CompositeReport.h"

#include "platform/report/Painter.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace kv::report;
using kv::report::test::namedTexts;
using kv::report::test::rowSet;

namespace {

// Puts a fixed prefix before the field's text in the row the context stands on, so that a group's
// header and footer can be told apart in the page's text list: "GH " with GRP "A" gives "GH A".
QString groupText(const Context& c, const char* prefix, const char* fieldName)
{
    return QString::fromUtf8(prefix) + c.text(QString::fromUtf8(fieldName));
}

// The top of a page (its full width, `heightMm` down) drawn by the painter
// at `dpmm` pixels per millimetre.
class Drawn {
public:
    Drawn(const Page& page, double dpmm, double heightMm)
        : m_dpmm(dpmm), m_image(int(210 * dpmm), int(heightMm * dpmm), QImage::Format_RGB32)
    {
        // A new QImage holds undefined pixels; without the white ground ink() could find dark
        // spots that nobody drew.
        m_image.fill(Qt::white);
        QPainter painter(&m_image);
        // Page painting works in units of 1/kLayoutDpi inch. dpmm * 25.4 is the image's pixels per
        // inch, so the quotient is pixels per layout unit, and millimetres on the page land at
        // dpmm pixels each.
        painter.scale(dpmm * 25.4 / kLayoutDpi, dpmm * 25.4 / kLayoutDpi);
        paintPage(painter, page);
    }
    // Whether anything dark was drawn between x1 and x2, y1 and y2 (mm).
    bool ink(double x1, double x2, double y1, double y2) const
    {
        // The far edges are not included: at 10 pixels per millimetre, 10.5 to 15.5 mm covers the
        // rows 105 to 154. The area asked for must lie inside the image, as QImage::pixel has no
        // valid answer outside it.
        for (int x = int(x1 * m_dpmm); x < int(x2 * m_dpmm); ++x)
            for (int y = int(y1 * m_dpmm); y < int(y2 * m_dpmm); ++y)
                if (qGray(m_image.pixel(x, y)) < 128)
                    return true;
        return false;
    }

private:
    double m_dpmm;
    QImage m_image;
};

} // namespace

TEST(ReportLayout, BandsPrintInTheirOrderAndPlaces)
{
    // The page footer is the last band set up and the detail comes after the group header, but the
    // order of printing is decided by the kind of band; only the text list below fixes it.
    Report r;
    r.setRows(rowSet({"GRP", "NAME"}, {{"A", "a1"}, {"A", "a2"}, {"B", "b1"}}));
    r.pageHeader().setHeight(6).addText("PH", {0, 0, 50, 5});
    r.titleBand().setHeight(6).addText("TITLE", {0, 0, 50, 5});
    r.columnHeader().setHeight(6).addText("CH", {0, 0, 50, 5});
    Group& g = r.addGroup("GRP");
    g.header().setHeight(6).addExpr([](const Context& c) { return groupText(c, "GH ", "GRP"); }, {0, 0, 50, 5});
    // A child band prints straight after its parent, so "GHC" is expected behind both group
    // headers.
    g.header().addChild(6).addText("GHC", {0, 0, 50, 5});
    r.detail().setHeight(6).addField("NAME", {0, 0, 50, 5});
    g.footer().setHeight(6).addExpr([](const Context& c) { return groupText(c, "GF ", "GRP"); }, {0, 0, 50, 5});
    r.summary().setHeight(6).addText("SUM", {0, 0, 50, 5});
    r.pageFooter().setHeight(6).addText("PF", {0, 0, 50, 5});

    const LayoutResult res = r.layout();
    ASSERT_TRUE(res.ok());
    ASSERT_EQ(res.document.pageCount(), 1);
    const Page& p = res.document.pages[0];
    // When GRP changes from A to B the old group's footer comes out before the new group's header,
    // and the last group is closed before the summary.
    EXPECT_EQ(p.textList(), QStringList({"PH", "TITLE", "CH", "GH A", "GHC", "a1", "a2", "GF A", "GH B", "GHC", "b1",
                                         "GF B", "SUM", "PF"}));
    // Places are measured from the paper's edge: a 10 mm margin puts the page header at 10, and
    // its 6 mm height puts the title at 16.
    EXPECT_DOUBLE_EQ(p.find("PH")->rect.top(), 10);
    EXPECT_DOUBLE_EQ(p.find("TITLE")->rect.top(), 16);
    EXPECT_DOUBLE_EQ(p.find("a1")->rect.left(), 10);
    // The page footer stands at the bottom margin however short the body is: 297 - 10 - 6 = 281
    // mm.
    EXPECT_NEAR(p.find("PF")->rect.top(), 297 - 10 - 6, 1e-9);
    EXPECT_EQ(p.find("PH")->font.family, "Liberation Sans"); // Arial's twin
}

TEST(ReportLayout, NestedGroupsKeepTheirSumsAndSkippedRowsCountNothing)
{
    Report r;
    r.setRows(rowSet({"PROG", "KURSS", "KP", "VEIDS", "SKIP"}, {
                                                                   {"P1", 1, 2.5, 0, 0},
                                                                   {"P1", 1, 1.5, 1, 0},
                                                                   {"P1", 2, 4.0, 7, 0},
                                                                   {"P1", 2, 100.0, 0, 1}, // filtered out
                                                                   {"P2", 1, 3.0, 0, 0},
                                                                   {"P2", 1, -1.0, 0, 0}, // detail refuses it
                                                               }));
    // Rows the filter refuses never reach the sums: the row with 100.0 would otherwise show in the
    // P1/2, P1 and report totals.
    r.setFilter([](const Context& c) { return c.value("SKIP").toInt() == 0; });
    Group& prog = r.addGroup("PROG");
    Group& kurss = r.addGroup("KURSS");
    // A total given a group starts again with each new run of that group; kpAll has no group and
    // runs through the whole report.
    r.addSum("kpKurss", "KP", &kurss);
    r.addSum("kpProg", "KP", &prog);
    r.addCount("nProg", &prog);
    r.addSum("kpAll", "KP");
    prog.header().setHeight(5).addField("PROG", {0, 0, 30, 5}).setName("hp");
    kurss.header().setHeight(5).addField("KURSS", {0, 0, 30, 5}).setName("hk");
    Band& d = r.detail().setHeight(5);
    d.addField("KP", {0, 0, 20, 5}).setFormat("0.00").setName("kp");
    // Printed in the detail, a group's total is the running sum with the current row already in
    // it: 2.50, 4.00, 8.00 within P1, then 3.00 as P2 begins anew.
    d.addExpr(aggregate("kpProg"), {25, 0, 20, 5}).setFormat("0.00").setName("run");
    d.addExpr(mapCode("VEIDS", std::map<int, QString>{{0, "E"}, {1, "I-ar atz."}}), {50, 0, 20, 5}).setName("veids");
    d.addText("", {75, 0, 20, 5}).setName("flag");
    // Runs for each row that passes the filter. The flag label is one object shared by all rows,
    // so its text and visibility are set every time, or a row would inherit them from the one
    // before. Returning false drops the row from the print and from the totals: after the -1.0 row
    // P2 still has a sum of 3.00 and a count of 1.
    d.setBeforePrint([](Band& band, const Context& c) {
        const double kp = c.value("KP").toDouble();
        band.label("flag")->setText(QStringLiteral("liels %1").arg(kp)).setVisible(kp > 3);
        return kp >= 0;
    });
    // The footer is worked out while the context still stands in the group being closed, which is
    // why the second one reads "P1/2" although the row that closes it belongs to P2.
    kurss.footer().setHeight(5).addExpr([](const Context& c) -> QVariant {
        return QStringLiteral("%1/%2: %3").arg(c.text("PROG"), c.text("KURSS"), formatValue(c.aggregate("kpKurss"), "0.00"));
    }, {0, 0, 80, 5}).setName("fk");
    prog.footer().setHeight(5).addExpr([](const Context& c) -> QVariant {
        // The two texts go through one arg() call, which replaces both places at once; the count
        // is not a string and needs a call of its own.
        return QStringLiteral("%1: %2 (%3)").arg(c.text("PROG"), formatValue(c.aggregate("kpProg"), "0.00"))
            .arg(c.aggregate("nProg"));
    }, {0, 0, 80, 5}).setName("fp");
    r.summary().setHeight(5).addExpr(aggregate("kpAll"), {0, 0, 30, 5}).setFormat("#0.00").setName("total");

    const LayoutResult res = r.layout();
    ASSERT_TRUE(res.ok());
    EXPECT_EQ(namedTexts(res.document, "hp"), QStringList({"P1", "P2"}));
    EXPECT_EQ(namedTexts(res.document, "hk"), QStringList({"1", "2", "1"}));
    // Four of the six rows print: one is stopped by the filter, one by the detail's own check.
    EXPECT_EQ(namedTexts(res.document, "kp"), QStringList({"2.50", "1.50", "4.00", "3.00"}));
    EXPECT_EQ(namedTexts(res.document, "run"), QStringList({"2.50", "4.00", "8.00", "3.00"}));
    EXPECT_EQ(namedTexts(res.document, "veids"), QStringList({"E", "I-ar atz.", "E"})); // code 7 prints nothing
    EXPECT_EQ(namedTexts(res.document, "flag"), QStringList({"liels 4"}));
    EXPECT_EQ(namedTexts(res.document, "fk"), QStringList({"P1/1: 4.00", "P1/2: 4.00", "P2/1: 3.00"}));
    EXPECT_EQ(namedTexts(res.document, "fp"), QStringList({"P1: 8.00 (3)", "P2: 3.00 (1)"}));
    // The groups' totals and the report's total must agree: 8.00 + 3.00 = 11.00.
    EXPECT_EQ(namedTexts(res.document, "total"), QStringList({"11.00"}));
}

TEST(ReportLayout, TallDetailRowsMoveWholeToTheNextPageUnderRepeatedHeaders)
{
    const QString longText = QString("garš teksts ar vārdiem ").repeated(25);
    Report r;
    // Rows are made on request from the row number and field name. Rows 0, 3, 6 and so on carry
    // the long text, so page one opens with a tall row, which the checks at the end of the test
    // rely on.
    r.setSource(rowsFrom(40, [&](int row, const QString& f) -> QVariant {
        if (f == "NO")
            return row + 1;
        if (f == "TEXT")
            return row % 3 == 0 ? longText : QStringLiteral("īss");
        return {};
    }));
    // %1 takes the page's number and %2 the count of pages, which is known only once the last row
    // has been placed.
    r.pageHeader().setHeight(10).addPageNumber({100, 0, 90, 5}, "Lappuse %1 no %2").setName("page")
        .setAlignment(Qt::AlignRight);
    r.columnHeader().setHeight(6).addText("Nr.", {0, 0, 15, 5});
    // A constant group value never changes, so this group opens once. Its header appears on later
    // pages purely because it is reprinted there.
    Group& all = r.addGroup(Expr([](const Context&) { return QVariant("G"); }));
    all.setReprintOnNewPage();
    all.header().setHeight(5).addText("Grupa", {0, 0, 30, 5});
    Band& d = r.detail().setHeight(11);
    d.addField("NO", {0, 0, 15, 5}).setName("no");
    // The text's box ends at 5 mm and "zem" starts at 6, so when the text stretches, the label
    // under it has to move down and keep the 1 mm gap.
    d.addField("TEXT", {20, 0, 100, 5}).setAutoStretch().setName("text");
    d.addText("zem", {20, 6, 100, 4.5}).setName("below");
    d.addLine({125, 0}, {125, 11}).setStretchWithBand();
    r.pageFooter().setHeight(8).addText("Kājene", {0, 2, 50, 5}).setName("foot");

    const LayoutResult res = r.layout();
    ASSERT_TRUE(res.ok());
    const Document& doc = res.document;
    const int pages = doc.pageCount();
    ASSERT_GE(pages, 3);

    // Each number must appear once and in order, which shows that no row is lost or printed twice
    // where a page breaks.
    QStringList expectedNumbers;
    for (int i = 1; i <= 40; ++i)
        expectedNumbers << QString::number(i);
    EXPECT_EQ(namedTexts(doc, "no"), expectedNumbers);

    // Rows may reach down to the page footer: 297 less the 10 mm margin and the 8 mm footer band
    // is 279 mm.
    const double bodyBottom = 297 - 10 - 8;
    const double lineHeight = fontMetrics(FontSpec()).lineHeight;
    for (int p = 0; p < pages; ++p) {
        const Page& page = doc.pages[p];
        SCOPED_TRACE(p);
        ASSERT_NE(page.findNamed("page"), nullptr);
        EXPECT_EQ(page.findNamed("page")->text, QStringLiteral("Lappuse %1 no %2").arg(p + 1).arg(pages));
        ASSERT_NE(page.find("Nr."), nullptr);
        ASSERT_NE(page.find("Grupa"), nullptr);
        EXPECT_NEAR(page.findNamed("foot")->rect.top(), bodyBottom + 2, 1e-9);
        // The reprinted group header is the last thing above the rows, so its lower edge is where
        // they may begin.
        const double bodyTop = page.find("Grupa")->rect.bottom();
        for (const char* name : {"no", "text", "below"})
            for (const TextItem* t : page.findAllNamed(name)) {
                // Together the two limits show that a row is not split and does not run under the
                // header or into the footer.
                EXPECT_GE(t->rect.top(), bodyTop - 1e-9);
                EXPECT_LE(t->rect.bottom(), bodyBottom + 1e-9);
            }
        const auto texts = page.findAllNamed("text");
        const auto below = page.findAllNamed("below");
        ASSERT_EQ(texts.size(), below.size());
        for (int i = 0; i < texts.size(); ++i) {
            // A stretched box is as high as its lines, but not lower than the 5 mm it was designed
            // with.
            EXPECT_NEAR(texts[i]->rect.height(), std::max(5.0, texts[i]->lines.size() * lineHeight), 1e-9);
            EXPECT_NEAR(below[i]->rect.top(), texts[i]->rect.bottom() + 1, 1e-9); // moved down with the text
        }
        if (p + 1 < pages) {
            // The page broke because the next row did not fit.
            const double lastBottom = below.last()->rect.bottom() + 0.5;
            // "zem" ends at 10.5 mm in a band of 11, hence the 0.5 added to reach the row's real
            // lower edge, both for this page's last row and for the next page's first one.
            const Page& next = doc.pages[p + 1];
            const double nextHeight = next.findAllNamed("below").first()->rect.bottom() + 0.5
                - next.findAllNamed("no").first()->rect.top();
            // Had the next row still fitted above the footer, the page would have been broken too
            // early.
            EXPECT_GT(lastBottom + nextHeight, bodyBottom);
        }
    }
    const TextItem* longItem = doc.pages[0].findAllNamed("text").first();
    EXPECT_GT(longItem->lines.size(), 3);
    // The rule beside the row grows with it.
    const LineItem& rule = doc.pages[0].lines.first();
    // The rule is drawn over the full 11 mm of the band, 6 more than the text's 5. The difference
    // stays when the text grows, so the rule's length is the text's height plus 6.
    EXPECT_NEAR(rule.to.y() - rule.from.y(), longItem->rect.height() + 6, 1e-9);
}

TEST(ReportLayout, ASecondLayoutGivesTheSamePagesAndSideEffects)
{
    // With the clock held still, the printed time is known beforehand and is the same in both
    // layouts.
    kv::clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(14, 30)));
    QList<QVariantList> rows;
    for (int i = 0; i < 60; ++i)
        rows << QVariantList{QStringLiteral("Students %1").arg(i)};
    int number = 0;
    QStringList sideFile;
    Report r;
    r.setRows(rowSet({"NAME"}, rows));
    // Runs at the start of each layout() and sets the test's own state back. Without it the second
    // layout would number its rows from 61 and the side list would end with 120 names.
    r.setBeforePrint([&] {
        number = 1;
        sideFile.clear();
        return true;
    });
    r.pageHeader().setHeight(6).addPrintTime({0, 0, 80, 5}, "Drukāts : ").setName("time");
    Band& d = r.detail().setHeight(6);
    // The expression changes the counter, so it must be worked out once for each printed row. A
    // second evaluation, for measuring as an example, would leave gaps and the last number would
    // not be 60.
    d.addExpr([&](const Context&) { return number++; }, {0, 0, 10, 5}).setName("nr");
    d.addField("NAME", {15, 0, 60, 5});
    d.setAfterPrint([&](const Context& c) { sideFile << c.text("NAME"); });

    const LayoutResult first = r.layout();
    const LayoutResult second = r.layout();
    // Set free before the first ASSERT, because a failing ASSERT leaves the test at once and the
    // fixed time would stay on for the tests after it.
    kv::clock::reset();
    ASSERT_TRUE(first.ok());
    ASSERT_TRUE(second.ok());
    ASSERT_GE(second.document.pageCount(), 2);
    // Whole pages are compared, so places, fonts and lines have to match as well as the texts.
    EXPECT_EQ(first.document.pages, second.document.pages);
    EXPECT_EQ(sideFile.size(), 60);
    EXPECT_EQ(namedTexts(second.document, "nr").last(), "60");
    EXPECT_EQ(namedTexts(second.document, "time").first(), "Drukāts : 05.03.2024 14:30");
}

TEST(ReportLayout, EmptyReportsSayNoDataUnlessAskedToPrint)
{
    Report r;
    // The row set has its column but no rows, which is a different case from a report that was
    // given no row set, tried at the end.
    r.setRows(rowSet({"A"}, {}));
    r.titleBand().setHeight(6).addText("Virsraksts", {0, 0, 50, 5});
    r.titleBand().addField("A", {60, 0, 50, 5});
    r.addCount("n");
    r.summary().setHeight(6).addExpr(aggregate("n"), {0, 0, 50, 5}).setName("n");
    EXPECT_EQ(r.layout().status, LayoutResult::Status::NoData);

    r.setPrintIfEmpty(true);
    const LayoutResult res = r.layout();
    ASSERT_TRUE(res.ok());
    // With no row to read, field A adds nothing to the text list, while the count still prints as
    // 0.
    EXPECT_EQ(res.document.pages[0].textList(), QStringList({"Virsraksts", "0"}));

    int cancelled = 0;
    r.setOnDrawCancelled([&] { ++cancelled; });
    // The refusal here wins although printing an empty report was allowed above, and the cancel
    // callback is called once.
    r.setBeforePrint([] { return false; });
    EXPECT_EQ(r.layout().status, LayoutResult::Status::Cancelled);
    EXPECT_EQ(cancelled, 1);

    Report noRowsAtAll; // a form that reads no data prints once
    noRowsAtAll.detail().setHeight(5).addText("X", {0, 0, 10, 5});
    const LayoutResult once = noRowsAtAll.layout();
    ASSERT_TRUE(once.ok());
    EXPECT_EQ(once.document.pages[0].textList(), QStringList({"X"}));
}

TEST(ReportLayout, SubDetailsPrintUnderEachMasterRow)
{
    Report r;
    r.setRows(rowSet({"K", "NAME"}, {{1, "m1"}, {2, "m2"}}));
    r.detail().setHeight(5).addField("NAME", {0, 0, 30, 5});
    SubDetail& sub = r.addSubDetail();
    // Asked with the master row as context; the rows returned are that master's own. Master 1 gets
    // two rows and master 2 a set with no rows.
    sub.setRowsProvider([](const Context& master) {
        return rowsFrom(master.value("K").toInt() == 1 ? rowSet({"V"}, {{"a"}, {"b"}}) : rowSet({"V"}, {}));
    });
    // A calculated field can be read by name like a field of the row set: V "a" gives VV "aa".
    sub.addCalcField("VV", [](const Context& c) { return c.text("V") + c.text("V"); });
    sub.header().setHeight(5).addText("SH", {0, 0, 30, 5});
    // A sub row's context also reaches the master's fields: VV comes from the sub row and NAME
    // from the master, which gives "aa/m1".
    sub.detail().setHeight(5).addExpr([](const Context& c) { return c.text("VV") + "/" + c.text("NAME"); },
                                      {0, 0, 30, 5});
    sub.footer().setHeight(5).addText("SF", {0, 0, 30, 5});

    LayoutResult res = r.layout();
    ASSERT_TRUE(res.ok());
    // As set up, a sub-detail without rows still prints its header and footer, so "SH" and "SF"
    // follow "m2".
    EXPECT_EQ(res.document.pages[0].textList(), QStringList({"m1", "SH", "aa/m1", "bb/m1", "SF", "m2", "SH", "SF"}));

    sub.setPrintIfEmpty(false);
    res = r.layout();
    EXPECT_EQ(res.document.pages[0].textList(), QStringList({"m1", "SH", "aa/m1", "bb/m1", "SF", "m2"}));
}

TEST(ReportLayout, PhotosFromBlobsKeepTheirProportions)
{
    // Twice as wide as it is high, so that fitting it into a square box shows whether the
    // proportions are kept.
    QImage photo(200, 100, QImage::Format_RGB32);
    photo.fill(Qt::darkGreen);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    photo.save(&buffer, "PNG");

    Report r;
    r.setRows(rowSet({"FOTO"}, {{png}, {QVariant()}}));
    r.detail().setHeight(42).addImage({0, 0, 40, 40}, field("FOTO")).setName("foto");
    const LayoutResult res = r.layout();
    ASSERT_TRUE(res.ok());
    const Page& page = res.document.pages[0];
    ASSERT_EQ(page.images.size(), 1); // the row without a photo shows none
    EXPECT_EQ(page.images[0].image.size(), QSize(200, 100));
    // 200 x 100 pixels fit a 40 mm square as 40 x 20 mm. The 20 mm left over are shared above and
    // below, so the picture starts at 10 + 10 = 20 mm from the top, and at the 10 mm margin on the
    // left.
    EXPECT_EQ(page.images[0].rect, QRectF(10, 20, 40, 20));
}

TEST(ReportLayout, CompositePrintsReportsInARowWithPagesNumberedThrough)
{
    // Fills a report with numbered rows of 6 mm. Fifty of them take 300 mm, more than one A4 page
    // holds, so the first part needs two pages.
    const auto numbered = [](Report& r, int rows, const char* name) {
        QList<QVariantList> data;
        for (int i = 0; i < rows; ++i)
            data << QVariantList{QStringLiteral("%1 %2").arg(name).arg(i)};
        r.setRows(rowSet({"NAME"}, data));
        r.pageHeader().setHeight(6).addPageNumber({0, 0, 60, 5}, "Lappuse %1 no %2").setName("page");
        r.detail().setHeight(6).addField("NAME", {0, 0, 60, 5});
    };
    Report portrait;
    numbered(portrait, 50, "A");
    Report empty;
    numbered(empty, 0, "C");
    Report landscape;
    numbered(landscape, 3, "B");
    landscape.setLandscape();
    // 277 mm is the room between the margins of a landscape page, 297 - 2 * 10, so the right edge
    // is expected at 10 + 277 = 287.
    landscape.detail().addText("pa labi", {0, 0, 277, 5}).setAlignment(Qt::AlignRight).setName("right");

    CompositeReport both;
    both.setTitle("Pārskats KOLEDŽA-2");
    // The composite works with the report itself and not a copy: callbacks set on the landscape
    // part after it was added take effect below. The parts must therefore outlive the composite's
    // layouts.
    both.add(portrait);
    both.add(empty);
    both.add(landscape);
    const LayoutResult res = both.layout();
    ASSERT_TRUE(res.ok());
    // Two pages from the first part, none from the empty one and one from the landscape part; the
    // page count in the texts covers all of them.
    ASSERT_EQ(res.document.pageCount(), 3);
    EXPECT_EQ(res.document.title, "Pārskats KOLEDŽA-2");
    EXPECT_EQ(namedTexts(res.document, "page"), QStringList({"Lappuse 1 no 3", "Lappuse 2 no 3", "Lappuse 3 no 3"}));
    EXPECT_NE(res.document.pages[1].find("A 49"), nullptr);
    const Page& last = res.document.pages[2];
    EXPECT_EQ(last.orientation, QPageLayout::Landscape);
    EXPECT_NEAR(last.size.width(), 297, 0.5);
    EXPECT_NEAR(last.size.height(), 210, 0.5);
    EXPECT_NE(last.find("B 0"), nullptr);
    EXPECT_NEAR(last.findNamed("right")->rect.right(), 287, 0.5);

    CompositeReport nothing;
    // One empty part among others is passed over, but when no part has anything to print the
    // composite itself reports no data.
    nothing.add(empty);
    EXPECT_EQ(nothing.layout().status, LayoutResult::Status::NoData);

    int compositeCancelled = 0, partCancelled = 0;
    both.setOnDrawCancelled([&] { ++compositeCancelled; });
    landscape.setOnDrawCancelled([&] { ++partCancelled; });
    // One part that refuses cancels the whole composite, though the first part could print. Both
    // the part and the composite report it, once each.
    landscape.setBeforePrint([] { return false; });
    EXPECT_EQ(both.layout().status, LayoutResult::Status::Cancelled);
    EXPECT_EQ(compositeCancelled, 1);
    EXPECT_EQ(partCancelled, 1);
}

// A label's inner margin: its lines are broken inside the box less the
// margin on each side, while the frame stays on the box itself.
TEST(ReportLayout, InnerMarginKeepsTheTextClearOfTheFrame)
{
    Report r;
    r.setPrintIfEmpty(true);
    // a text that just fits its box, but not the box less its margins
    const QString text = "Datu bāzes";
    FontSpec font;
    // The width must be measured in the font the layout will use, so the family goes through the
    // same mapping before the text is measured.
    font.family = mapFamily(font.family);
    font.pointSize = 8;
    // With 1 mm to spare the text fits the bare box. Margins of 1.5 mm on both sides take 3 mm,
    // which leaves it 2 mm short.
    const double w = textWidth(text, font) + 1;
    Band& t = r.titleBand().setHeight(20);
    t.addText(text, {0, 0, w, 20}).setName("Tight").setFrame(FrameAll).setWordWrap().setFontSize(8);
    t.addText(text, {40, 0, w, 20}).setName("Padded").setFrame(FrameAll).setWordWrap().setFontSize(8).setPadding(1.5);
    t.addText("12", {80, 0, 20, 6}).setName("Figure").setFrame(FrameAll).setPadding(1).setAlignment(Qt::AlignRight);
    // one word that fits its box only without the margin: the margin narrows
    t.addText("Datu", {120, 0, textWidth("Datu", font) + 1, 6}).setName("Word").setFrame(FrameAll).setWordWrap()
        .setFontSize(8).setPadding(1.5);
    const LayoutResult res = r.layout();
    ASSERT_TRUE(res.ok());
    const Page& p = res.document.pages[0];
    const TextItem* tight = p.findNamed("Tight");
    const TextItem* padded = p.findNamed("Padded");
    ASSERT_TRUE(tight && padded);
    EXPECT_EQ(tight->padding, 0);
    EXPECT_EQ(padded->padding, 1.5);
    // the box (and so the frame) is the label's; only the text moves in
    EXPECT_EQ(padded->rect, QRectF(50, 10, w, 20)); // left margin 10 mm
    for (const QString& line : padded->lines)
        EXPECT_LE(textWidth(line, padded->font), w - 2 * 1.5 + 1e-9) << line.toStdString();
    // the narrower room breaks the text, none of it lost
    EXPECT_EQ(tight->lines, QStringList{text});
    EXPECT_EQ(padded->lines.size(), 2);
    // A blank at a break may stay at the end of a line, so runs of blanks are reduced to one
    // before comparing.
    EXPECT_EQ(padded->lines.join(' ').simplified(), text);
    // the frame lines stand on the box
    const auto frameAt = [&p](double x) {
        // Looks for an upright line at x: both its ends must have that x, which leaves out the
        // frame's top and bottom lines.
        return std::any_of(p.lines.begin(), p.lines.end(), [x](const LineItem& l) {
            return qFuzzyCompare(l.from.x(), x) && qFuzzyCompare(l.to.x(), x);
        });
    };
    EXPECT_TRUE(frameAt(50));
    EXPECT_TRUE(frameAt(50 + w));
    EXPECT_EQ(p.findNamed("Figure")->padding, 1);
    EXPECT_EQ(p.findNamed("Word")->lines, QStringList{"Datu"});
    // The box is 1 mm wider than the word, and that millimetre is split between the two sides: the
    // margin of 1.5 drops to 0.5 and the word stays in one piece.
    EXPECT_NEAR(p.findNamed("Word")->padding, 0.5, 1e-9);

    // drawn: the right-aligned figure ends a margin short of its frame
    const Drawn drawn(p, 10, 60);
    // the cell spans 90 to 110 mm; the frame line stands at 110
    EXPECT_TRUE(drawn.ink(95, 109, 10.5, 15.5)) << "the figure is drawn";
    // The 1 mm margin runs from 109 to 110 mm; 0.2 mm is left out at both ends so that the frame's
    // own thickness and the edge of a digit do not count.
    EXPECT_FALSE(drawn.ink(109.2, 109.8, 10.5, 15.5)) << "nothing in the margin before the frame";
}

// A value that must be shown whole (a column that holds the longest value
// its field can have) shrinks to fit its box; only below the smallest print
// does it wrap, at its blanks, and the band grows. Nothing is cut, no line
// runs past the box, and what lies below moves down.
TEST(ReportLayout, ShrinkToFitShowsEveryValueWholeInsideItsBox)
{
    // The three outcomes: the size is kept, the font gets smaller on one line, or the text wraps
    // at the smallest size.
    enum Expect { Same, Shrunk, Wrapped };
    const struct {
        const char* text;
        double width;
        Expect expect;
    } cases[] = {
        {"12,50", 20, Same},
        {"12099899,98", 16, Shrunk}, // 16.5 mm at 8 points
        {"-9999999999,99", 17, Shrunk},
        {"ŠĶĒĻ-2026/0123456789", 27, Shrunk},
        {"Apmaksāts ar pārskaitījumu no darba devēja konta", 27, Wrapped},
        {"WWWWWWWWWWWWWWWWWWWW", 20, Wrapped}, // one word wider than the box even at 6 points
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf8(c.text);
        SCOPED_TRACE(c.text);
        Report r;
        r.setPrintIfEmpty(true);
        Band& b = r.titleBand().setHeight(10);
        // Starts at 8 points and may go down to 6. The box ends at 4.5 mm and "below" starts at 5,
        // so a value that wraps has to push that label down.
        b.addText(text, {0, 0.5, c.width, 4}).setName("v").setFontSize(8).setAlignment(Qt::AlignRight).setShrinkToFit(6);
        b.addText("zem", {0, 5, 30, 4}).setName("below").setFontSize(8);
        b.addText("blakus", {c.width + 1, 0.5, 30, 4}).setName("beside").setFontSize(8);
        const LayoutResult res = r.layout();
        ASSERT_TRUE(res.ok());
        const Page& p = res.document.pages[0];
        const TextItem* v = p.findNamed("v");
        ASSERT_NE(v, nullptr);
        // whole: every letter there, in order, and every line inside the box
        EXPECT_EQ(v->lines.join(QString()).remove(u' '), QString(text).remove(u' '));
        for (const QString& line : v->lines)
            EXPECT_LE(textWidth(line, v->font), v->rect.width() + 1e-9) << line.toStdString();
        EXPECT_FALSE(v->rect.intersects(p.findNamed("beside")->rect));
        EXPECT_GE(p.findNamed("below")->rect.top(), v->rect.bottom() - 1e-9);
        switch (c.expect) {
        case Same:
            EXPECT_EQ(v->font.pointSize, 8);
            EXPECT_EQ(v->lines, QStringList{text});
            EXPECT_DOUBLE_EQ(v->rect.height(), 4);
            break;
        case Shrunk:
            EXPECT_LT(v->font.pointSize, 8);
            EXPECT_GE(v->font.pointSize, 6);
            EXPECT_EQ(v->lines, QStringList{text});
            // as large as it can be: a tenth of a point more would not fit
            {
                // The block keeps this variable's scope inside its case, since C++ does not let a
                // later case label jump over an initialised variable.
                FontSpec larger = v->font;
                larger.pointSize += 0.1;
                EXPECT_GT(textWidth(text, larger), c.width);
            }
            break;
        case Wrapped:
            EXPECT_EQ(v->font.pointSize, 6);
            EXPECT_GT(v->lines.size(), 1);
            EXPECT_GE(v->rect.height(), v->lines.size() * fontMetrics(v->font).lineHeight - 1e-9);
            // The row of W has no blank and can only be broken inside the word, so the check on
            // whole words is for the other text.
            if (text.contains(u' ')) {
                // broken at its blanks only: each line is whole words of the text
                const QStringList words = text.split(u' ');
                for (const QString& line : v->lines)
                    for (const QString& word : line.split(u' ', Qt::SkipEmptyParts))
                        EXPECT_TRUE(words.contains(word)) << word.toStdString();
            }
            break;
        }
    }
}

// A framed text keeps its inner margin from the frame above and below too,
// where its box has room for it: a text at the top of a cell (a programme's
// name) never touches the cell's upper frame, one at the bottom never its
// lower frame.
TEST(ReportLayout, InnerMarginKeepsTheTextClearOfTheFrameAboveAndBelow)
{
    Report r;
    r.setPrintIfEmpty(true);
    const QString name = QStringLiteral("Ēdināšanas pakalpojumu vadība");
    Band& t = r.titleBand().setHeight(20);
    t.addText(name, {0, 0, 60, 8}).setName("Top").setFrame(FrameAll).setPadding(0.8).setWordWrap().setFontSize(7)
        .setAlignment(Qt::AlignLeft | Qt::AlignTop);
    t.addText(name, {70, 0, 60, 8}).setName("Bottom").setFrame(FrameAll).setPadding(0.8).setWordWrap().setFontSize(7)
        .setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    // a box only as high as its line: the margin gives way, the line stays inside
    FontSpec font;
    font.pointSize = 7;
    const double line = fontMetrics(font).lineHeight;
    t.addText(name, {140, 0, 50, line}).setName("Tight").setFrame(FrameAll).setPadding(0.8).setFontSize(7)
        .setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const LayoutResult res = r.layout();
    ASSERT_TRUE(res.ok());
    const Page& p = res.document.pages[0];
    const TextItem* top = p.findNamed("Top");
    const TextItem* bottom = p.findNamed("Bottom");
    const TextItem* tight = p.findNamed("Tight");
    ASSERT_TRUE(top && bottom && tight);
    // textBlock gives the area the lines take up inside the box. Aligned to the top it starts 0.8
    // mm below the box's edge, and aligned to the bottom it ends 0.8 mm above it.
    EXPECT_NEAR(textBlock(*top).top(), top->rect.top() + 0.8, 1e-9);
    EXPECT_NEAR(textBlock(*bottom).bottom(), bottom->rect.bottom() - 0.8, 1e-9);
    EXPECT_GE(textBlock(*tight).top(), tight->rect.top() - 1e-9);
    EXPECT_LE(textBlock(*tight).bottom(), tight->rect.bottom() + 1e-9);

    // drawn: nothing in the margin under the top cell's upper frame
    const Drawn drawn(p, 20, 40);
    // the cell's box is 10 to 18 mm from the paper's top; its frame at 10
    EXPECT_TRUE(drawn.ink(12, 60, 10.8, 14)) << "the name is drawn";
    // The margin reaches from 10 to 10.8 mm. The search starts at 10.2 to stay clear of the frame
    // line and stops just before the text may begin.
    EXPECT_FALSE(drawn.ink(12, 60, 10.2, 10.75)) << "nothing in the margin under the frame";
}

// What a value brings prints on one line: a tab, a vertical tab or a line
// break pasted into it is a blank. A label that holds a text of several lines
// keeps its line breaks (a tab there is a blank too); the printout's own fixed
// texts print as written.
TEST(ReportLayout, ControlCharactersOfAValueAreBlanksUnlessItHoldsSeveralLines)
{
    // One value with each kind of break: a vertical tab, a tab, a bare line feed, a carriage
    // return with line feed, and at the end another control character.
    const QString value = "Kļava\vOzola\tIeva\nAnna\r\nB\x01";
    Report r;
    r.setRows(rowSet({"V"}, {{value}}));
    Band& d = r.detail().setHeight(6);
    d.addField("V", {0, 0, 150, 5}).setName("Value").setAutoStretch();
    d.addExpr([](const Context& c) { return c.value("V"); }, {0, 20, 150, 5}).setName("Shrunk").setShrinkToFit();
    d.addField("V", {0, 40, 150, 5}).setName("Memo").setAutoStretch().setMultiLine();
    d.addText("Ailes\nvirsraksts", {0, 60, 150, 5}).setName("Fixed").setAutoStretch();
    const LayoutResult res = r.layout();
    ASSERT_TRUE(res.ok());
    // Each control character becomes one blank, so the carriage return and line feed leave two
    // between "Anna" and "B". The text keeps the blank at its end; the stretched label's line
    // drops it, while the shrunk label's line does not. In the memo the line breaks stay in the
    // text and split the lines, yet the vertical tab is still a blank.
    const struct {
        const char* name;
        QString text;
        QStringList lines;
    } cases[] = {
        {"Value", "Kļava Ozola Ieva Anna  B ", {"Kļava Ozola Ieva Anna  B"}},
        {"Shrunk", "Kļava Ozola Ieva Anna  B ", {"Kļava Ozola Ieva Anna  B "}},
        {"Memo", "Kļava Ozola Ieva\nAnna\r\nB ", {"Kļava Ozola Ieva", "Anna", "B"}},
        {"Fixed", "Ailes\nvirsraksts", {"Ailes", "virsraksts"}},
    };
    for (const auto& c : cases) {
        const TextItem* item = res.document.pages.value(0).findNamed(c.name);
        ASSERT_NE(item, nullptr) << c.name;
        EXPECT_EQ(item->text, c.text) << c.name;
        EXPECT_EQ(item->lines, c.lines) << c.name;
    }
}
