/*
 * Lays out one page of an age table on the report's title band and fills it when the report is
 * about to print. The constructor takes the columns from AgeColumns and places the cells once;
 * cells given as lambdas look up Dala and m_table each time they are evaluated. prepare() is the
 * before-print hook and has to load m_table first, since the total and age cells stay blank
 * without it. With Dala == 2 the same layout shows the texts and counts of the mobile students.
 */
#include "statereports/AgePages.h"

#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/prompts/Prompts.h"
#include "statereports/StatLayout.h"

namespace kv::statereports {

using namespace kv::report;

namespace {

// Index 0 of each array belongs to part 1 and index 1 to part 2; the cells choose between them by
// Dala at print time.
struct PartTexts {
    const char* title[2];
    const char* column1[2];
    const char* groups[2];
    int firstNumber;  // of part 1
    int partOffset;   // part 2's numbers follow on
};

PartTexts TextsOf(AgeSelection s, int page)
{
    switch (s) {
    case AgeSelection::Admitted:
        return {{"4. Uzņemto sadalījums pēc vecuma", "4. Uzņemto studentu sadalījums pēc vecuma (turpinājums)"},
                {"Uzņemti (1000. rindas 1.aile)", "Uzņemti mobilie studenti (2001. rindas 1.aile)"},
                {"No kopējā uzņemto skaita studiju programmās", "No kopējā uzņemto mobilo studentu skaita studiju programmās"},
                1, 14};
    case AgeSelection::Enrolled:
        return {{"5. Studējošo sadalījums pēc vecuma", "5. Studējošo studentu sadalījums pēc vecuma (turpinājums)"},
                {"Studējošie (1000. rindas 8.aile)", "Mobilie studenti (1000. rindas 10.aile)"},
                {"No kopējā uzņemto skaita studiju programmās", "No kopējā uzņemto mobilo studentu skaita studiju programmās"},
                1, 14};
    case AgeSelection::Graduated:
        break;
    }
    // Graduates have two pages of ten columns, so part 1 is numbered 1 to 10 and 11 to 20, and the
    // offset of 20 puts part 2 at 21 to 40. The other tables have 14 columns on one page, hence
    // their 1 and 14.
    return {{"6. Grādu vai kvalifikāciju ieguvušo sadalījums pēc vecuma",
             "6. Grādu vai kvalifikāciju ieguvušo sadalījums pēc vecuma (turpinājums)"},
            {"Grādu vai kvalifikāciju ieguvušie (3000. rindas 1.aile)",
             "Grādu vai kvalifikāciju ieguvušie mobilie studenti (3000. rindas 5.aile)"},
            {"No kopējā grādu vai kvalifikāciju ieguvušo skaita studiju programmās",
             "No kopējā grādu vai kvalifikāciju ieguvušo mobilo studentu skaita studiju programmās"},
            page == 1 ? 1 : 11, 20};
}

} // namespace

TPrAgeTable::TPrAgeTable(AgeSelection selection, int page)
    : m_selection(selection), m_page(page), m_columns(AgeColumns(selection, page))
{
    const PartTexts texts = TextsOf(selection, page);
    m_rep.setTitle(QString::fromUtf8(texts.title[0]) + (page == 2 ? QStringLiteral(" - 2") : QString()));
    m_rep.setPrintIfEmpty(true);
    m_rep.setBeforePrint([this] { return prepare(); });
    addFormFooter();

    const int n = static_cast<int>(m_columns.size());
    // Page 2 of the graduates starts straight with group "45" and has no overall columns, which is
    // detected here by the first heading. If that heading changes in WithWomen, this text has to
    // change with it, or the overall columns would be drawn as a group.
    const bool withAll = m_columns.first().heading == QStringLiteral("Kopā");
    // The columns share what the two left ones leave of 190: 14 columns get about 11.7 each, 10
    // columns get 16.4.
    const double codeW = 10, ageW = 16, colW = (190 - codeW - ageW) / n;
    const double headH = Px(72), lineH = Px(17);
    double height = 8 + headH + 2 * lineH;
    // Adds up the same heights as the drawing loop below: index 0 and 33 to 36 are the taller age
    // ranges, 1 to 32 the single years 18 to 49. Change both places together, or the band no
    // longer matches its rows.
    for (int i = 0; i < 37; ++i)
        height += i >= 1 && i <= 32 ? lineH : Px(31);
    Band& t = m_rep.titleBand().setHeight(height + 2);
    // the part's title: the first at the left in bold, the second at the right in italics
    t.addExpr([this, texts](const Context&) { return QString::fromUtf8(texts.title[Dala == 2 ? 1 : 0]); }, {0, 0, 190, 6})
        .setFontSize(10)
        .setName(QStringLiteral("Title"));
    double y = 8;
    Cell(t, QStringLiteral("Rindas kods"), {0, y, codeW, headH});
    Cell(t, QStringLiteral("Vecums"), {codeW, y, ageW, headH});
    double x = codeW + ageW;
    int first = 0;
    if (withAll) {
        Cell(t, [this, texts](const Context&) { return QString::fromUtf8(texts.column1[Dala == 2 ? 1 : 0]); },
             {x, y, colW, headH}, QStringLiteral("Column1Heading"), 7);
        Cell(t, QStringLiteral("Tai skaitā sievietes"), {x + colW, y, colW, headH}, 7);
        x += 2 * colW;
        first = 2;
    }
    const double third = headH / 3;
    Cell(t, [this, texts](const Context&) { return QString::fromUtf8(texts.groups[Dala == 2 ? 1 : 0]); },
         {x, y, colW * (n - first), third}, QStringLiteral("GroupsHeading"), 7);
    // Steps by two because WithWomen puts a group's count and its women side by side under one
    // heading.
    for (int c = first; c < n; c += 2) {
        const double cx = codeW + ageW + c * colW;
        Cell(t, m_columns[c].heading, {cx, y + third, 2 * colW, third}, 7);
        Cell(t, QStringLiteral("pavisam"), {cx, y + 2 * third, colW, third}, 6);
        Cell(t, QStringLiteral("tai skaitā sievietes"), {cx + colW, y + 2 * third, colW, third}, 6);
    }
    y += headH;
    Cell(t, QStringLiteral("A"), {0, y, codeW, lineH});
    Cell(t, QStringLiteral("B"), {codeW, y, ageW, lineH});
    for (int c = 0; c < n; ++c)
        Cell(t, [this, c, texts](const Context&) {
                // For page 2 of the graduates in part 2, the first column gives 11 + 0 + 20 = 31.
                return QString::number(texts.firstNumber + c + (Dala == 2 ? texts.partOffset : 0));
            }, {codeW + ageW + c * colW, y, colW, lineH}, QStringLiteral("ColumnNumber"));
    y += lineH;
    // the totals row, then the 37 age rows
    Cell(t, QString::number(AgeTableNumber(selection) * 100), {0, y, codeW, lineH}).setBold();
    Cell(t, selection == AgeSelection::Graduated ? QStringLiteral("Kopā:") : QStringLiteral("Pavisam "),
         {codeW, y, ageW, lineH}).setBold();
    // The size check leaves the cells blank while m_table is empty, before the first load or after
    // prepare() has cleared it.
    for (int c = 0; c < n; ++c)
        Cell(t, [this, c](const Context&) { return m_table.totals.size() > c ? QString::number(m_table.totals[c]) : QString(); },
             {codeW + ageW + c * colW, y, colW, lineH}, QStringLiteral("Total%1").arg(c + 1));
    y += lineH;
    for (int i = 0; i < 37; ++i) {
        const double h = i >= 1 && i <= 32 ? lineH : Px(31);
        // Both i and f are captured by value because the returned lambda is run long after this
        // loop pass has ended.
        const auto rowText = [this, i](const std::function<QString(const AgeRow&)>& f) {
            return [this, i, f](const Context&) { return m_table.rows.size() > i ? f(m_table.rows[i]) : QString(); };
        };
        Cell(t, rowText([](const AgeRow& r) { return r.code; }), {0, y, codeW, h}, QStringLiteral("RowCode"));
        Cell(t, rowText([](const AgeRow& r) { return r.caption; }), {codeW, y, ageW, h}, QStringLiteral("Age"), 8,
             Qt::AlignLeft | Qt::AlignVCenter);
        for (int c = 0; c < n; ++c)
            Cell(t, rowText([c](const AgeRow& r) { return QString::number(r.cells.value(c)); }),
                 {codeW + ageW + c * colW, y, colW, h}, QStringLiteral("C%1").arg(c + 1));
        y += h;
    }
}

bool TPrAgeTable::prepare()
{
    const int year = Gads > 0 ? Gads : kv::clock::today().year();
    // Uses the same selection and page as the constructor, so cell c of a row belongs to
    // m_columns[c].
    AgeTable fresh = AgeCounts(kv::core::sessionTransaction(), m_selection, StudLaiks, year, Dala == 2, m_page);
    // the admitted and enrolled tables need every birth date: the user
    // mends them first, and no preview opens on rows of an earlier run
    if (m_selection != AgeSelection::Graduated && !fresh.withoutBirthDate.isEmpty()) {
        m_table = {};
        kv::prompts().message(QStringLiteral("Sastopami studenti bez dzimšanas datuma, lūdzu izlabojat:\n")
                                  + fresh.withoutBirthDate.join(u'\n'),
                              kv::Prompts::Icon::Warning);
        return false;
    }
    // Graduates without a birth date get this far: they are in the totals but in no age row, so
    // the totals can exceed the sum of the rows.
    m_table = std::move(fresh);
    return true;
}

} // namespace kv::statereports
