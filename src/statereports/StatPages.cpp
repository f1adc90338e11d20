/*
 * Lays out the title page and the programme tables of the statistics form, and maps keys to
 * factories for all its pages. A constructor describes the bands once; figures and year-dependent
 * headings are expressions that read members when the page prints. The table pages share build(),
 * which takes their measures in a Spec and their headings as a callback. Before printing,
 * build()'s hook calls the page's compute(), which sets m_year and fills m_table. StudLaiks and
 * Gads must therefore be set before printing, and constructors must not depend on them.
 */
#include "statereports/StatPages.h"

#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "statereports/AgePages.h"
#include "statereports/StatDefinitions.h"
#include "statereports/StatLayout.h"

namespace kv::statereports {

using namespace kv::report;

QMap<QString, std::function<std::unique_ptr<StatPage>()>> StatPageFactories()
{
    // Each call of a factory makes a new page, owned by the caller, with its fields at their
    // defaults. The map sorts by key, so the order of the inserts is not kept, and a repeated key
    // would replace the earlier page.
    QMap<QString, std::function<std::unique_ptr<StatPage>()>> f;
    f.insert(QStringLiteral("spTitullapa"), [] { return std::make_unique<TPrParskats>(); });
    f.insert(QStringLiteral("spStudSad_1"), [] { return std::make_unique<TPrParskatsTabula1>(); });
    f.insert(QStringLiteral("spStudSad_2"), [] { return std::make_unique<TPrParskatsTabula2>(); });
    f.insert(QStringLiteral("spUznRez_1"), [] { return std::make_unique<TPrParskatsTabula3>(); });
    f.insert(QStringLiteral("spUznRez_2"), [] { return std::make_unique<TPrParskatsTabula4>(); });
    f.insert(QStringLiteral("spUznemtiePecGadiem"), [] { return std::make_unique<TPrAgeTable>(AgeSelection::Admitted, 1); });
    f.insert(QStringLiteral("spStudentiPaGadiem"), [] { return std::make_unique<TPrAgeTable>(AgeSelection::Enrolled, 1); });
    f.insert(QStringLiteral("spAbsolventiPaGadiem"), [] { return std::make_unique<TPrAgeTable>(AgeSelection::Graduated, 1); });
    // Same class and selection as the entry above; only the part differs, 2 instead of 1.
    f.insert(QStringLiteral("SpeedButton1"), [] { return std::make_unique<TPrAgeTable>(AgeSelection::Graduated, 2); });
    f.insert(QStringLiteral("spGradsKvalifikacija"), [] { return std::make_unique<TPrParskatsTabula13>(); });
    f.insert(QStringLiteral("spAugstskPersonals"), [] { return std::make_unique<TPrParskatsTabula8>(); });
    f.insert(QStringLiteral("spTelpuPlatiba"), [] { return std::make_unique<TPrParskatsTabula9>(); });
    f.insert(QStringLiteral("spFinansejumsBudzets"), [] { return std::make_unique<TPrParskatsTabula10>(); });
    f.insert(QStringLiteral("spDatori"), [] { return std::make_unique<TPrParskatsTabula11>(); });
    f.insert(QStringLiteral("sp14"), [] { return std::make_unique<TPrParskatsTabula14>(); });
    f.insert(QStringLiteral("spIzzinas"), [] { return std::make_unique<TPrParskatsTabula12>(); });
    return f;
}

// --- title page

TPrParskats::TPrParskats()
{
    m_rep.setTitle(QStringLiteral("1-augstskola, koledža"));
    // The page has no row source: everything stands in the title band, so it must print without
    // rows.
    m_rep.setPrintIfEmpty(true);
    // Read before each print rather than once in the constructor, so a page printed again picks up
    // changed institution data. The results go into members because the expressions below read
    // them later, when the band is printed.
    m_rep.setBeforePrint([this] {
        const Institution i = ReadInstitution(kv::core::sessionTransaction());
        m_org = i.orgName;
        m_address = i.address;
        m_phone = i.directorPhone;
        m_mail = i.mail;
        m_regNr = i.regNr;
        m_year = kv::clock::today().year();
        return true;
    });
    // A4 portrait with 10 mm margins leaves 277 mm of height, so the band fits on one page; the
    // positions below are millimetres inside it.
    Band& t = m_rep.titleBand().setHeight(265);
    Text(t, QStringLiteral("LATVIJAS REPUBLIKAS CENTRĀLĀ STATISTIKAS PĀRVALDE"), {0, 0, 190, 6}, 11, true, Qt::AlignCenter);
    t.addExpr([](const Context&) { return StatisticsOfficeContact(); }, {0, 6, 190, 5})
        .setFontSize(8).setAlignment(Qt::AlignCenter).setName(QStringLiteral("Kontakti"));
    t.addRect({0, 14, 190, 24});
    t.addLine({110, 14}, {110, 38});
    Text(t, QStringLiteral("AUGSTSKOLAS, KOLEDŽAS"), {0, 15, 110, 7}, 11, true, Qt::AlignCenter);
    // The academic year is written from the current year and the next: 2025 prints as 2025./2026.
    t.addExpr([this](const Context&) { return QStringLiteral("PĀRSKATS %1./%2.").arg(m_year).arg(m_year + 1); },
              {0, 22, 110, 7}).setBold().setFontSize(11).setAlignment(Qt::AlignCenter).setName(QStringLiteral("Parskats"));
    Text(t, QStringLiteral("AKADĒMISKĀ GADA SĀKUMĀ"), {0, 29, 110, 7}, 11, true, Qt::AlignCenter);
    Text(t, QStringLiteral("1-augstskola, koledža"), {110, 14, 80, 24}, 16, true, Qt::AlignCenter);
    Text(t, QStringLiteral("06.11.2006 Ministru kabineta noteikumu Nr.922 pielikums Nr. 17"), {0, 40, 130, 5}, 8);
    Text(t, QStringLiteral("VSPARK 10507031"), {130, 40, 60, 5}, 8, false, Qt::AlignRight | Qt::AlignVCenter);
    Text(t, QStringLiteral("Iesniedz līdz"), {0, 48, 190, 6}, 11, true, Qt::AlignCenter);
    t.addExpr([this](const Context&) { return QStringLiteral("%1. gada 9.oktobrim").arg(m_year); }, {0, 54, 190, 6})
        .setBold().setFontSize(11).setAlignment(Qt::AlignCenter).setName(QStringLiteral("Termins"));
    t.addExpr([](const Context&) { return QStringLiteral("Elektroniskā pārskata iesniegšana: ") + StatisticsPortal(); },
              {0, 62, 190, 5}).setFontSize(9).setName(QStringLiteral("Portals"));
    Text(t, QStringLiteral("Centrālā statistikas pārvalde saskaņā ar Valsts statistikas likumu garantē sniegtās "
                           "informācijas konfidencialitāti"), {0, 68, 190, 10}, 9, true, Qt::AlignCenter);
    t.addRect({0, 80, 190, 80});
    Text(t, QStringLiteral("Respondents"), {2, 81, 60, 6}, 10, true).setUnderline();
    // Captions, values and names are matched by index, so an entry has to be added to all three at
    // the same place. The loop below also treats index 2 (phone) and index 4 (tax number)
    // specially.
    const QStringList captions = {QStringLiteral("Nosaukums:"), QStringLiteral("Pasta adrese:"), QStringLiteral("Tālrunis:"),
                                  QStringLiteral("E-pasts:"), QStringLiteral("Nodokļu maksātāja reģistrācijas numurs:")};
    // Functions instead of strings, because the members are still empty while the constructor
    // runs.
    const QList<std::function<QString()>> values = {[this] { return m_org; }, [this] { return m_address; },
                                                    [this] { return m_phone; }, [this] { return m_mail; },
                                                    [this] { return m_regNr; }};
    const QStringList names = {QStringLiteral("ORGNOS"), QStringLiteral("ORGADR"), QStringLiteral("DIREKT_TEL"),
                               QStringLiteral("USER_MAIL"), QStringLiteral("REG_NR")};
    for (int i = 0; i < captions.size(); ++i) {
        const double y = 88 + i * 8;
        // The last caption is long and gets 70 mm instead of 35. The value takes what is left up
        // to 188 mm: 2 + 70 + 116 for the last row, 2 + 35 + 151 for a normal one.
        const double w = i == 4 ? 70 : 35;
        Text(t, captions[i], {2, y, w, 6});
        // Copied out of the list so that the expression owns its function; the list itself is gone
        // when the page prints.
        const auto value = values[i];
        // The phone value is 60 mm shorter and ends at 128 mm, which leaves the rest of its line
        // for the fax caption placed after the loop.
        t.addExpr([value](const Context&) { return value(); }, {2 + w, y, 186 - w - (i == 2 ? 60 : 0), 6})
            .setFontSize(9).setName(names[i]);
        t.addHLine(y + 6, 2 + w, i == 2 ? 128 : 188, 0.1);
    }
    // Row 2 of the loop stands at y = 88 + 2 * 8 = 104, so this caption and its rule at 110 must
    // move along if the row spacing changes.
    Text(t, QStringLiteral("fakss:"), {130, 104, 15, 6});
    t.addHLine(110, 145, 188, 0.1);
    Text(t, QStringLiteral("Veidlapas aizpildītājs"), {2, 130, 80, 6}, 10, true).setUnderline();
    const QStringList filler = {QStringLiteral("Vārds, uzvārds:"), QStringLiteral("Tālrunis:"), QStringLiteral("e-pasts:")};
    // These lines are left blank, to be filled in by hand. Their rules fall at 143, 150 and 157
    // mm, inside the frame that ends at 160.
    for (int i = 0; i < filler.size(); ++i) {
        Text(t, filler[i], {2, 137 + i * 7.0, 35, 6});
        t.addHLine(143 + i * 7.0, 37, 188, 0.1);
    }
    t.addRect({0, 165, 5, 5});
    Text(t, QStringLiteral("Apsekojuma mērķis ir iegūt statistisko informāciju par augstākās izglītības iestāžu darbību."),
         {8, 164, 182, 7}, 9);
    t.addRect({0, 174, 5, 5});
    Text(t, QStringLiteral("Datu kopsavilkumi tiek publicēti CSP mājaslapas datubāzē sadaļā \"Iedzīvotāji un sociālie "
                           "procesi\" un Latvijas statistikas gadagrāmatā."), {8, 173, 182, 10}, 9);
    Text(t, QStringLiteral("Ja augstskolā, koledžā ir pilna un nepilna laika studijas, tad 7., 8., 9., 10., 11.sadaļa "
                           "jāaizpilda tikai pilna laika studiju pārskatā"), {0, 186, 190, 10}, 9, true);
    Text(t, QStringLiteral("Pārskats izpildīts par"), {0, 200, 60, 6}, 10);
    t.addRect({62, 200, 7, 7});
    // Decided at print time, since StudLaiks is set after construction. This test and the one for
    // the second box are exact opposites, so one box is marked whatever the value; anything but 0
    // counts as part-time.
    t.addExpr([this](const Context&) { return StudLaiks == 0 ? QStringLiteral("X") : QString(); }, {62, 200, 7, 7})
        .setBold().setAlignment(Qt::AlignCenter).setName(QStringLiteral("Pilna"));
    Text(t, QStringLiteral("pilna laika studijām"), {72, 200, 80, 7}, 10);
    t.addRect({62, 209, 7, 7});
    t.addExpr([this](const Context&) { return StudLaiks != 0 ? QStringLiteral("X") : QString(); }, {62, 209, 7, 7})
        .setBold().setAlignment(Qt::AlignCenter).setName(QStringLiteral("Nepilna"));
    Text(t, QStringLiteral("nepilna laika studijām"), {72, 209, 80, 7}, 10);
}

// --- the programme tables

void ProgrammeTablePage::build(const Spec& spec, const std::function<void(Band&, const QList<double>&)>& headings,
                               double headingHeight)
{
    // The headings and the two total rows stay useful when there is no programme row, so the page
    // prints even then.
    m_rep.setPrintIfEmpty(true);
    // compute() has to come first, because the row count is taken from the table it fills. Running
    // it here and not in the constructor also means it sees the fields set in the meantime.
    m_rep.setBeforePrint([this] {
        compute();
        // The source supplies only the number of rows; its values are empty because the cells look
        // up m_table by row number themselves.
        m_rep.setSource(rowsFrom(static_cast<int>(m_table.rows.size()), [](int, const QString&) { return QVariant(); }));
        return true;
    });
    Band& ph = m_rep.pageHeader().setHeight(9);
    ph.addPrintTime({130, 0, 60, 4}, QStringLiteral("Printed : ")).setFontSize(7).setAlignment(Qt::AlignRight);
    ph.addPageNumber({130, 4, 60, 4}, QStringLiteral("Page : %1")).setFontSize(7).setAlignment(Qt::AlignRight);

    // A, B, C (or A alone), then the counts
    QList<double> lefts = spec.withNames ? QList<double>{0, 14, 30} : QList<double>{0};
    double countsWidth = 0;
    for (double w : spec.countWidths)
        countsWidth += w;
    // With names, the counts are pushed against the right edge at 190 mm and the name column gets
    // the space between. Widths adding up to 98 start the counts at 92, so the name column runs
    // from 30 to 92. Without names, the counts follow the code column directly.
    double x = spec.withNames ? 190 - countsWidth : spec.codeWidth;
    for (double w : spec.countWidths) {
        lefts << x;
        x += w;
    }
    // This extra entry lets the last column compute its width, since a column runs from its own
    // left to the next one.
    lefts << x; // the right edge
    const int first = spec.withNames ? 3 : 1; // the first count column's index in lefts
    const int columns = static_cast<int>(spec.countWidths.size());
    // the model's cell behind each printed count column (-1: always empty)
    QList<int> model;
    // An always empty column takes no cell from the model, so the cells after it shift by one.
    // With ten columns and column index 6 empty, the list is 0 to 5, then -1, then 6, 7, 8.
    for (int i = 0, m = 0; i < columns; ++i)
        model << (spec.emptyColumns.contains(i) ? -1 : m++);
    const auto rect = [lefts](int i, double y, double h) { return QRectF(lefts[i], y, lefts[i + 1] - lefts[i], h); };
    // Gives an empty text for an always empty column and for a row with fewer cells than columns,
    // as the rows without figures have. It holds its own copy of the index list, because the label
    // expressions keep using it after build() has returned.
    const auto count = [model](const QVector<qint64>& v, int i) {
        const int m = model.value(i, -1);
        return m >= 0 && m < v.size() ? CountText(v[m]) : QString();
    };

    // The band holds the headings, 5 mm of column letters and numbers, and two total rows. For
    // headings of 20 mm and total rows of 30 pixels (7.94 mm each) that makes about 40.9 mm.
    Band& h = m_rep.columnHeader().setHeight(headingHeight + 5 + 2 * Px(spec.totalsHeightPx));
    // The callback runs at once, inside build(), so it may use its parameters and locals by
    // reference. Expressions it hands to a cell run later and may capture only values or the page.
    headings(h, lefts);
    QStringList letters = {QStringLiteral("A")};
    if (spec.withNames)
        letters << QStringLiteral("B") << QStringLiteral("C");
    // A continuation page goes on with the numbering: a first number of 8 and ten columns give 8
    // to 17. Always empty columns are numbered too.
    for (int i = 0; i < columns; ++i)
        letters << QString::number(spec.firstNumber + i);
    for (int i = 0; i < letters.size(); ++i)
        Cell(h, letters[i], rect(i, headingHeight, 5));
    const double th = Px(spec.totalsHeightPx);
    const double y1 = headingHeight + 5;
    const double y2 = y1 + th;
    // Both total rows belong to the header band and not to the row source, so they read
    // m_table.total and m_table.mobile and are not counted among the rows.
    Cell(h, spec.totalCode, rect(0, y1, th), 8).setBold();
    Cell(h, spec.mobileCode, rect(0, y2, th), 8);
    if (spec.withNames) {
        Cell(h, QString(), rect(1, y1, th));
        Cell(h, spec.totalName, rect(2, y1, th), 7, Qt::AlignLeft | Qt::AlignVCenter).setBold();
        Cell(h, QString(), rect(1, y2, th));
        Cell(h, spec.mobileName, rect(2, y2, th), 7, Qt::AlignLeft | Qt::AlignVCenter);
    }
    for (int i = 0; i < columns; ++i) {
        // The expressions capture the page, the index and a copy of count, but not spec, which is
        // a local of the calling constructor.
        Cell(h, [this, i, count](const Context&) { return count(m_table.total, i); }, rect(first + i, y1, th),
             QStringLiteral("Total%1").arg(i + 1), 8, Qt::AlignRight | Qt::AlignVCenter);
        // A fixed text takes the place of the count in this row only; the total row above still
        // shows its figure.
        if (spec.mobileFixed.contains(i))
            Cell(h, spec.mobileFixed.value(i), rect(first + i, y2, th), 8).setName(QStringLiteral("Mobile%1").arg(i + 1));
        else
            Cell(h, [this, i, count](const Context&) { return count(m_table.mobile, i); }, rect(first + i, y2, th),
                 QStringLiteral("Mobile%1").arg(i + 1), 8, Qt::AlignRight | Qt::AlignVCenter);
    }

    Band& d = m_rep.detail().setHeight(Px(15));
    // Returns a reference, so a row number outside the table needs an object that outlives the
    // call: one shared empty row, whose texts and cells print as blanks.
    const auto row = [this](const Context& c) -> const ProgrammeTableRow& {
        static const ProgrammeTableRow none;
        return c.row() >= 0 && c.row() < m_table.rows.size() ? m_table.rows[c.row()] : none;
    };
    // Collects the labels that fill the whole height of the band. The name and its continuation
    // stay out, because in a group row they divide the height between them.
    QList<Label*> cells;
    Label* code = &Cell(d, [row](const Context& c) { return row(c).code; }, rect(0, 0, Px(15)), QStringLiteral("RindasKods"));
    cells << code;
    Label* name = nullptr;
    Label* continuation = nullptr;
    if (spec.withNames) {
        cells << &Cell(d, [row](const Context& c) { return row(c).programmeCode; }, rect(1, 0, Px(15)), QStringLiteral("KODS"));
        name = &Cell(d, [row](const Context& c) { return row(c).name; }, rect(2, 0, Px(15)), QStringLiteral("GNOS"), 7,
                     Qt::AlignLeft | Qt::AlignTop);
        // Starts on the same rectangle as the name; the hook below moves it under the level text
        // or hides it.
        continuation = &Cell(d, [row](const Context& c) { return row(c).continuation; }, rect(2, 0, Px(15)),
                             QStringLiteral("Turpinajums"), 7, Qt::AlignLeft | Qt::AlignTop);
    }
    for (int i = 0; i < columns; ++i)
        cells << &Cell(d, [row, i, count](const Context& c) { return count(row(c).cells, i); }, rect(first + i, 0, Px(15)),
                       QStringLiteral("C%1").arg(i + 1), 8, Qt::AlignRight | Qt::AlignVCenter);
    // Copied because the hook outlives the Spec.
    const QMap<int, QPair<int, int>> heights = spec.heights;
    const int longName = spec.longName;
    // One band and one set of labels serve all rows. Height, boldness, rectangles and visibility
    // are therefore set anew for each row; whatever was left out would carry over from the row
    // before.
    d.setBeforePrint([=, this](Band& b, const Context& c) {
        if (c.row() < 0 || c.row() >= m_table.rows.size())
            return false;
        const ProgrammeTableRow& r = m_table.rows[c.row()];
        double bandH = Px(15), levelH = Px(15);
        if (r.kind == ProgrammeTableRow::Group) {
            // The first number of a pair is the height of the level text, the second that of the
            // whole row. Each group that can occur needs an entry, since a missing one yields 0
            // for both and the row would have no height.
            levelH = Px(heights.value(r.flag2).first);
            bandH = Px(heights.value(r.flag2).second);
        } else if (r.kind == ProgrammeTableRow::Detail && r.name.size() > longName) {
            // A detail name longer than the limit gets two lines. The length is checked on pages
            // without a name column too, so that a programme's row is as tall there as on the page
            // that shows the name.
            bandH = levelH = Px(30);
        }
        b.setHeight(bandH);
        code->setBold(r.kind == ProgrammeTableRow::Group);
        for (Label* l : cells) {
            QRectF q = l->rect();
            q.setHeight(bandH);
            l->setRect(q);
        }
        // Without name columns both label pointers are null and the remaining steps do not apply.
        if (!name)
            return true;
        QRectF n = name->rect();
        n.setHeight(r.kind == ProgrammeTableRow::Group ? levelH : bandH);
        name->setRect(n);
        // The second line needs a text and room below the level text. For group 421 with heights
        // 86 and 101, the remaining 15 pixels hold it; a pair of equal numbers leaves no room, and
        // the label is hidden.
        const bool more = !r.continuation.isEmpty() && bandH > levelH;
        continuation->setVisible(more);
        if (more)
            continuation->setRect(QRectF(n.left(), levelH, n.width(), bandH - levelH));
        return true;
    });
}

TPrParskatsTabula1::TPrParskatsTabula1()
{
    m_rep.setTitle(QStringLiteral("1. Studentu sadalījums pa studiju programmām"));
    Band& t = m_rep.titleBand().setHeight(8);
    Text(t, QStringLiteral("1. Studentu sadalījums pa studiju programmām pārskata gada 1. oktobrī"), {0, 0, 190, 7}, 10, true);
    Spec s;
    s.table = 1;
    // Together 98 mm, which leaves 62 mm for the programme name.
    s.countWidths = {20, 13, 13, 13, 13, 13, 13};
    // The second number of each pair must agree with the continuation page, so that the rows of
    // both pages have equal heights. The first numbers may differ, as that page prints no level
    // text.
    s.heights = {{410, {75, 75}}, {421, {86, 101}}, {422, {86, 116}}, {430, {60, 60}}, {440, {60, 60}},
                 {450, {75, 75}}, {460, {101, 101}}, {470, {116, 116}}, {480, {75, 75}}, {510, {75, 75}}};
    s.longName = 37;
    s.totalCode = QStringLiteral("1000");
    s.totalName = QStringLiteral("Studējošie\n(1100.+1200.+1250.+1300.+1400.+...+1900.rinda)");
    s.mobileCode = QStringLiteral("1001");
    s.mobileName = QStringLiteral("No kopējā studējošo skaita (1000.rinda) ārvalstu studenti");
    s.totalsHeightPx = 30;
    build(s, [this](Band& h, const QList<double>& x) {
        // Column i starts at x[i]; span joins several columns and reads x[i + span], which for the
        // last column is the right edge.
        const auto r = [&](int i, double y, double hh, int span = 1) { return QRectF(x[i], y, x[i + span] - x[i], hh); };
        Cell(h, QStringLiteral("Rindas kods"), r(0, 0, 20));
        Cell(h, QStringLiteral("Studiju program- mas kods"), r(1, 0, 20));
        Cell(h, QStringLiteral("Studiju programmas nosaukums (aizpilda CSP)"), r(2, 0, 20), 8, Qt::AlignHCenter | Qt::AlignBottom);
        // An expression, because the year in this heading is known only after compute() has run.
        Cell(h, [this](const Context&) { return StudentsByProgrammeAdmittedHeading(m_year); }, r(3, 0, 20),
             QStringLiteral("Imatrikuleti"), 7);
        // Spans the six study years, from index 4 to the right edge at index 10; the numerals
        // below fill the remaining 12 of the 20 mm.
        Cell(h, QStringLiteral("Studiju gadi"), r(4, 0, 8, 6));
        const char* const roman[] = {"I", "II", "III", "IV", "V", "VI"};
        for (int k = 0; k < 6; ++k)
            Cell(h, QString::fromLatin1(roman[k]), r(4 + k, 8, 12));
    }, 20);
}

void TPrParskatsTabula1::compute()
{
    // This page takes the current year and does not look at Gads. The year is stored first,
    // because the query and the admission heading both use it.
    m_year = kv::clock::today().year();
    m_table = StudentsByProgramme(kv::core::sessionTransaction(), StudLaiks, m_year);
}

namespace {

QList<double> PxList(std::initializer_list<double> pixels)
{
    QList<double> out;
    for (double p : pixels)
        out << Px(p);
    return out;
}

// A heading cell over the count columns from..to (indexes into the lefts).
QRectF Span(const QList<double>& x, int from, int to, double y, double h)
{
    // The column to is included, so the right border is x[to + 1]; to may therefore be at most the
    // last column's index.
    return QRectF(x[from], y, x[to + 1] - x[from], h);
}

int ReportYear(int gads)
{
    // Zero or a negative value means that no report year was chosen, and the current year stands
    // in.
    return gads > 0 ? gads : kv::clock::today().year();
}

} // namespace

TPrParskatsTabula2::TPrParskatsTabula2()
{
    m_rep.setTitle(QStringLiteral("1. Studentu sadalījums pa studiju programmām (turpinājums)"));
    Band& t = m_rep.titleBand().setHeight(8);
    Text(t, QStringLiteral("1. Studentu sadalījums pa studiju programmām pārskata gada 1.oktobrī (turpinājums)"),
         {Px(213), 0, 190 - Px(213), 7}, 10)
        .setItalic()
        .setName(QStringLiteral("Virsraksts"));
    Spec s;
    s.table = 1;
    // Only the row code is repeated here, as the link to the row with the same code on the page
    // with names; index 0 of the lefts is the code and index 1 the first count.
    s.withNames = false;
    s.codeWidth = Px(31);
    // With the code column these come to 712 pixels, about 188.4 mm, just inside the 190 mm of the
    // page.
    s.countWidths = PxList({65, 70, 70, 70, 70, 70, 70, 66, 65, 65});
    s.firstNumber = 8;
    // An index into the ten printed columns, counted from 0: 8 + 6 = 14.
    s.emptyColumns = {6}; // column 14, the exchange students, is not kept
    // The row heights equal the second numbers of the first page's pairs, and the name limit of 37
    // is the same as well. Change them on both pages together, or the rows no longer line up.
    s.heights = {{410, {75, 75}}, {421, {101, 101}}, {422, {116, 116}}, {430, {60, 60}}, {440, {60, 60}},
                 {450, {75, 75}}, {460, {101, 101}}, {470, {116, 116}}, {480, {75, 75}}, {510, {75, 75}}};
    s.longName = 37;
    s.totalCode = QStringLiteral("1000");
    s.mobileCode = QStringLiteral("1001");
    s.totalsHeightPx = 30;
    build(s, [this](Band& h, const QList<double>& x) {
        // Columns under a joint heading are split at 8 mm, the others use the full 30 mm. The
        // indexes run one based from the first count, so 3 to 7 are columns 10 to 14, and 8 and 9
        // are columns 15 and 16.
        const double top = 8, full = 30;
        Cell(h, QStringLiteral("Rindas kods"), Span(x, 0, 0, 0, full), 7);
        Cell(h, QStringLiteral("Pavisam"), Span(x, 1, 1, 0, full), 7);
        Cell(h, QStringLiteral("tai skaitā sievietes"), Span(x, 2, 2, 0, full), 7);
        Cell(h, QStringLiteral("No kopējā studejošo skaita (8. aile) - mobilie* studenti"), Span(x, 3, 7, 0, top), 7);
        Cell(h, QStringLiteral("Pavisam"), Span(x, 3, 3, top, full - top), 7);
        Cell(h, QStringLiteral("tai skaitā sievietes"), Span(x, 4, 4, top, full - top), 7);
        Cell(h, QStringLiteral("iepriekšējo izglītību ieguvuši ES valstīs* (no 10.ailes)"), Span(x, 5, 5, top, full - top), 6);
        Cell(h, QStringLiteral("tai skaitā sievietes"), Span(x, 6, 6, top, full - top), 7);
        Cell(h, QStringLiteral("mobilie studenti, kuri studē apmaiņas programmās "), Span(x, 7, 7, top, full - top), 7);
        Cell(h, QStringLiteral("No kopējā studējošo skaita"), Span(x, 8, 9, 0, top), 7);
        Cell(h, QStringLiteral("studē par budžeta līdzekļiem"), Span(x, 8, 8, top, full - top), 7);
        Cell(h, QStringLiteral("par studiju maksu"), Span(x, 9, 9, top, full - top), 7);
        // Evaluated at print time, so the dates in the heading belong to the same year as the
        // counts.
        Cell(h, [this](const Context&) { return LeftHeading(m_year); }, Span(x, 10, 10, 0, full),
             QStringLiteral("Atskaititi"), 7);
    }, 30);
}

void TPrParskatsTabula2::compute()
{
    // this page has no year of its own: the year of today
    m_year = kv::clock::today().year();
    m_table = EnrolledByProgramme(kv::core::sessionTransaction(), StudLaiks, m_year);
}

TPrParskatsTabula3::TPrParskatsTabula3()
{
    m_rep.setTitle(QStringLiteral("2. Imatrikulācijas (uzņemšanas) rezultāti"));
    Band& t = m_rep.titleBand().setHeight(8);
    // The title carries the report year, which is not known before compute(), hence an expression
    // instead of fixed text.
    t.addExpr([this](const Context&) { return AdmissionResultsTitle(m_year, false); }, {0, 0, 190, 7})
        .setBold()
        .setFontSize(10)
        .setName(QStringLiteral("Virsraksts"));
    Spec s;
    s.table = 2;
    // Together 346 pixels, about 91.5 mm, so the name column is roughly 68 mm wide.
    s.countWidths = PxList({62, 57, 57, 57, 57, 56});
    // Indexes 4 and 5 are the mobile students and the women among them. In the row that itself
    // counts mobile students they are crossed out, so the counts there are not printed.
    s.mobileFixed = {{4, QStringLiteral("X")}, {5, QStringLiteral("X")}};
    s.heights = {{410, {60, 60}}, {421, {71, 86}}, {422, {71, 101}}, {430, {45, 45}}, {440, {60, 60}},
                 {450, {60, 60}}, {460, {71, 86}}, {470, {71, 101}}, {480, {60, 60}}, {510, {60, 60}}};
    s.longName = 55;
    s.totalCode = QStringLiteral("2000");
    s.totalName = QStringLiteral("Uzņemtie (2100.+2200.+2250.+...+2900.rinda)");
    s.mobileCode = QStringLiteral("2001");
    s.mobileName = QStringLiteral("No kopējā uzņemto skaita (2000.rinda) mobilie studenti");
    s.totalsHeightPx = 15;
    build(s, [](Band& h, const QList<double>& x) {
        // The joint heading takes the upper 6 mm over all six counts, and the single headings the
        // lower 18 mm; both together match the 24 mm passed to build().
        const double top = 6, full = 24;
        Cell(h, QStringLiteral("Rindas kods"), Span(x, 0, 0, 0, full), 7);
        Cell(h, QStringLiteral("Studiju programmas kods"), Span(x, 1, 1, 0, full), 7);
        Cell(h, QStringLiteral("Studiju programmas nosaukums (aizpilda CSP)"), Span(x, 2, 2, 0, full));
        Cell(h, QStringLiteral("Uzņemtie"), Span(x, 3, 8, 0, top));
        const QStringList headings = {QStringLiteral("pavisam (1000.rindas 1. aile)"), QStringLiteral("tai skaitā sievietes"),
                                      QStringLiteral("par valsts budžeta līdzekļiem"), QStringLiteral("par studiju maksu"),
                                      QStringLiteral("mobilie studenti (1001.rindas 1.aile)"),
                                      QStringLiteral("tai skaitā sievietes")};
        for (int i = 0; i < headings.size(); ++i)
            Cell(h, headings[i], Span(x, 3 + i, 3 + i, top, full - top), 7);
    }, 24);
}

void TPrParskatsTabula3::compute()
{
    // the title and the counts name the same year
    m_year = ReportYear(Gads);
    m_table = AdmittedByProgramme(kv::core::sessionTransaction(), StudLaiks, m_year);
}

TPrParskatsTabula4::TPrParskatsTabula4()
{
    m_rep.setTitle(QStringLiteral("2. Imatrikulācijas (uzņemšanas) rezultāti (turpinājums)"));
    Band& t = m_rep.titleBand().setHeight(8);
    // The title box ends at pixel 709 and is aligned right, close to the right edge of the table,
    // which lies at pixel 713.
    t.addExpr([this](const Context&) { return AdmissionResultsTitle(m_year, true); }, {Px(213), 0, Px(709 - 213), 7})
        .setItalic()
        .setFontSize(10)
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter)
        .setName(QStringLiteral("Virsraksts"));
    Spec s;
    s.table = 2;
    s.withNames = false;
    s.codeWidth = Px(39);
    // With the code column 713 pixels, about 188.7 mm; the seventh column is wider because its
    // heading lists many codes.
    s.countWidths = PxList({83, 83, 83, 83, 83, 83, 93, 83});
    s.firstNumber = 7;
    // Same row heights and name limit as on the page this one continues, so that the rows of both
    // match.
    s.heights = {{410, {60, 60}}, {421, {86, 86}}, {422, {101, 101}}, {430, {45, 45}}, {440, {60, 60}},
                 {450, {60, 60}}, {460, {86, 86}}, {470, {101, 101}}, {480, {60, 60}}, {510, {60, 60}}};
    s.longName = 55;
    s.totalCode = QStringLiteral("2000");
    s.mobileCode = QStringLiteral("2001");
    s.totalsHeightPx = 15;
    build(s, [](Band& h, const QList<double>& x) {
        // The heights are pixels that add up to the 90 passed to build(): this line ends at 19,
        // the group headings at 36, and the lower cells reach down to 90.
        Cell(h, QStringLiteral("No kopējā matrikulēto skaita"), Span(x, 0, 8, Px(2), Px(17)));
        Cell(h, QStringLiteral("Rindas kods"), Span(x, 0, 0, Px(19), Px(71)), 7);
        Cell(h, QStringLiteral("vispārējo izglītību"), Span(x, 1, 2, Px(19), Px(17)), 7);
        Cell(h, QStringLiteral("Ar vidējo profesionālo izglītību"), Span(x, 3, 4, Px(19), Px(17)), 7);
        Cell(h, QStringLiteral("ar augstāko izglītību (norādot iepriekš iegūtās izglītības programmas kodu)"),
             Span(x, 5, 8, Px(19), Px(17)), 7);
        // Two pairs of columns, general and vocational secondary: odd indexes are the totals, even
        // ones those who finished in the year.
        for (int i = 1; i <= 4; ++i)
            Cell(h, i % 2 ? QStringLiteral("pavisam") : QStringLiteral("tai skaitā beiguši pārskata gadā"),
                 Span(x, i, i, Px(36), Px(54)), 7);
        Cell(h, QStringLiteral("pavisam"), Span(x, 5, 5, Px(36), Px(54)), 7);
        // Covers only the three columns by code, indexes 6 to 8. The total of higher education at
        // index 5 stands beside it and runs the full 54 pixels.
        Cell(h, QStringLiteral("tai skaitā programmas, kuru kodi sākas ar"), Span(x, 6, 8, Px(36), Px(17)), 7);
        Cell(h, QStringLiteral("41"), Span(x, 6, 6, Px(53), Px(37)), 7);
        Cell(h, QStringLiteral("42(1), 42(2), 43, 44, 45, 46, 47, 49"), Span(x, 7, 7, Px(53), Px(37)), 7);
        Cell(h, QStringLiteral("51"), Span(x, 8, 8, Px(53), Px(37)), 7);
    }, Px(90));
}

void TPrParskatsTabula4::compute()
{
    // Both admission pages take the year by the same rule, so printed with the same Gads they
    // describe the same admission window.
    m_year = ReportYear(Gads);
    m_table = AdmittedByPreviousEducation(kv::core::sessionTransaction(), StudLaiks, m_year);
}

TPrParskatsTabula13::TPrParskatsTabula13()
{
    m_rep.setTitle(QStringLiteral("3. Grādu vai kvalifikāciju ieguvušie"));
    Band& t = m_rep.titleBand().setHeight(8);
    t.addExpr([this](const Context&) { return GraduatesByProgrammeTitle(m_year); }, {0, 0, 190, 7})
        .setBold().setFontSize(10).setName(QStringLiteral("Virsraksts"));
    Spec s;
    s.table = 3;
    // Together 96 mm, so the counts start at 94 mm and the name column is 64 mm wide.
    s.countWidths = {16, 16, 16, 16, 16, 16};
    // These pairs equal those of the admission page with names; only 421, 422, 460 and 470 keep
    // room for a second line, 15 or 30 pixels.
    s.heights = {{410, {60, 60}}, {421, {71, 86}}, {422, {71, 101}}, {430, {45, 45}}, {440, {60, 60}},
                 {450, {60, 60}}, {460, {71, 86}}, {470, {71, 101}}, {480, {60, 60}}, {510, {60, 60}}};
    s.longName = 55;
    s.totalCode = QStringLiteral("3000");
    s.totalName = QStringLiteral("Beigušie(3100.+3200.+3250.+3300...+3900.rinda)");
    s.mobileCode = QStringLiteral("3001");
    s.mobileName = QStringLiteral("No kopējā beigušo skaita (3000.rinda) mobilie studenti");
    s.totalsHeightPx = 15;
    build(s, [](Band& h, const QList<double>& x) {
        const auto r = [&](int i, double y, double hh, int span = 1) { return QRectF(x[i], y, x[i + span] - x[i], hh); };
        Cell(h, QStringLiteral("Rindas kods"), r(0, 0, 24));
        Cell(h, QStringLiteral("Studiju prog - rammas kods"), r(1, 0, 24));
        Cell(h, QStringLiteral("Studiju programmas nosaukums (aizpilda CSP)"), r(2, 0, 24));
        Cell(h, QStringLiteral("Ieguvuši grādu vai kvalifi - kāciju"), r(3, 0, 24), 7);
        Cell(h, QStringLiteral("Tai skaitā sievietes"), r(4, 0, 24), 7);
        // The two joint headings are split at different heights, 10 + 14 here and 14 + 10 for the
        // mobile students, because the latter text is longer. Each pair must still add up to 24.
        Cell(h, QStringLiteral("No kopējā grādu vai kvalifikāciju ieguvušo skaita"), r(5, 0, 10, 2), 7);
        Cell(h, QStringLiteral("Par budžeta līdzekļiem"), r(5, 10, 14), 7);
        Cell(h, QStringLiteral("Par studiju maksu"), r(6, 10, 14), 7);
        Cell(h, QStringLiteral("No kopējā grādu vai kvalifikāciju ieguvušo skaita (1.aile) mobilie studenti"), r(7, 0, 14, 2), 6);
        Cell(h, QStringLiteral("pavisam"), r(7, 14, 10), 7);
        Cell(h, QStringLiteral("Tai skaitā sievietes"), r(8, 14, 10), 7);
    }, 24);
}

void TPrParskatsTabula13::compute()
{
    // A Gads of 0 or below falls back to the current year; the title then shows the same year that
    // the query used.
    m_year = Gads > 0 ? Gads : kv::clock::today().year();
    m_table = GraduatesByProgramme(kv::core::sessionTransaction(), StudLaiks, m_year);
}

} // namespace kv::statereports
