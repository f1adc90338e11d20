/*
 * Draws the form's remaining pages: income and expenses, dormitories and languages, residence,
 * mobile students by country, staff and premises. Each constructor places its whole layout once,
 * mostly through AddHeadings and AddLineTable, which hand back the y where the next block begins.
 * Pages with figures load them into a member in the before-print hook, and their cells read that
 * member when printed, so the hook has to run first. Value cells without an expression stay blank
 * to be filled in by hand.
 */
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "statereports/StatDefinitions.h"
#include "statereports/StatLayout.h"
#include "statereports/StatPages.h"

#include <algorithm>

namespace kv::statereports {

using namespace kv::report;

namespace {

struct LineRow {
    // The defaults let the tables below be written as short brace lists; a row with just a code
    // and a caption gets a blank value cell.
    LineRow(QString c, QString cap, int ind = 0, Expr v = {}, QString n = {}, QString e = {})
        : code(std::move(c)), caption(std::move(cap)), indent(ind), value(std::move(v)), name(std::move(n)), extra(std::move(e))
    {
    }
    QString code;
    QString caption;
    int indent;
    Expr value;    // empty: a cell left for the hand
    QString name;  // the value cell's name
    QString extra; // column C, where the table has one
    bool bold = false; // code, caption and value cells in bold
    QString lead;      // a text before an indented caption, at the cell's left

    // Returns the row itself so that the calls can be chained inside an initializer list, as the
    // staff table does.
    LineRow& setBold() { bold = true; return *this; }
    LineRow& setLead(const QString& text) { lead = text; return *this; }
};

// Rows of code, caption, (C) and one value (or several blank ones), framed;
// returns the y below them.
double AddLineTable(Band& b, double y, const QList<LineRow>& rows, bool withC, double rowHeight = 6, int blankValues = 0)
{
    const double codeW = 20, valueW = 30, cW = withC ? 20 : 0;
    // The caption takes what is left of 190: 140 normally, 120 with column C and 110 with two
    // blank values. Values of 0 and 1 for blankValues give the same widths.
    const double captionW = 190 - codeW - valueW * std::max(1, blankValues) - cW;
    for (const LineRow& r : rows) {
        // A caption with a line break or more than 90 characters gets a row of double height, 12
        // instead of 6 by default. There is no measuring, so a text needing three lines would not
        // get more room.
        const double h = r.caption.contains(u'\n') || r.caption.size() > 90 ? rowHeight * 2 : rowHeight;
        Cell(b, r.code, {0, y, codeW, h}).setBold(r.bold);
        // The frame is drawn apart from the text, so that it spans the full caption column while
        // the text moves right by 5 for each indent step.
        b.addRect({codeW, y, captionW, h});
        // The lead text fills the space that the indent leaves free, so it needs an indent above
        // 0. With indent 3 it is 15 wide.
        if (!r.lead.isEmpty())
            b.addText(r.lead, {codeW + 1, y, r.indent * 5.0, h}).setFontSize(8).setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        b.addText(r.caption, {codeW + 1 + r.indent * 5.0, y, captionW - 2 - r.indent * 5.0, h})
            .setFontSize(8).setBold(r.bold).setWordWrap().setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        if (withC)
            Cell(b, r.extra, {codeW + captionW, y, cW, h});
        // Blank columns take precedence: with blankValues set, a row's value and name are not
        // used.
        if (blankValues > 0)
            for (int i = 0; i < blankValues; ++i)
                Cell(b, QString(), {codeW + captionW + i * valueW, y, valueW, h}).setBold(r.bold);
        else if (r.value)
            Cell(b, r.value, {190 - valueW, y, valueW, h}, r.name);
        else
            Cell(b, QString(), {190 - valueW, y, valueW, h});
        y += h;
    }
    // Callers add their gap to this to place the next block, so row heights can change without
    // moving anything by hand.
    return y;
}

double AddHeadings(Band& b, double y, const QStringList& titles, bool withC)
{
    // These widths repeat those of AddLineTable for a single value column. Keep the two in step,
    // or the headings no longer stand over their columns.
    const double codeW = 20, valueW = 30, cW = withC ? 20 : 0;
    const double captionW = 190 - codeW - valueW - cW;
    // Holds one edge more than there are columns, since each cell reaches to xs[i + 1]. Callers
    // must pass at most three titles, or four with column C.
    const QList<double> xs = withC ? QList<double>{0, codeW, codeW + captionW, 190 - valueW, 190}
                                   : QList<double>{0, codeW, 190 - valueW, 190};
    const QStringList letters = withC ? QStringList{"A", "B", "C", "1"} : QStringList{"A", "B", "1"};
    for (int i = 0; i < titles.size(); ++i) {
        Cell(b, titles[i], {xs[i], y, xs[i + 1] - xs[i], 10});
        Cell(b, letters[i], {xs[i], y + 10, xs[i + 1] - xs[i], 5});
    }
    // The titles take 10 and the row of column letters 5.
    return y + 15;
}

// f is called when the cell is evaluated, not when the page is built. That is why the lambdas
// passed in can read counts which the before-print hook loads later.
Expr number(const std::function<qint64()>& f)
{
    return [f](const Context&) { return QString::number(f()); };
}

} // namespace

// Both tables of this page are blank forms: the rows have no value expressions, and the year in
// the two headings is the sole thing set at print time.
TPrParskatsTabula10::TPrParskatsTabula10()
{
    m_rep.setTitle(QStringLiteral("9. Iestādes ieņēmumi un 10. Budžeta izdevumi"));
    m_rep.setPrintIfEmpty(true);
    m_rep.setBeforePrint([this] {
        // Taken anew for each print. The headings show the year before it, so a print in 2024
        // speaks of 2023.
        m_year = kv::clock::today().year();
        return true;
    });
    addFormFooter();
    // The two tables end at about 260, so roughly one more row fits before the band is full.
    Band& t = m_rep.titleBand().setHeight(270);
    t.addExpr([this](const Context&) { return QStringLiteral("9. Iestādes ieņēmumi %1. gadā").arg(m_year - 1); }, {0, 0, 190, 6})
        .setBold().setFontSize(10).setName(QStringLiteral("Virsraksts9"));
    double y = AddHeadings(t, 7, {QStringLiteral("Rindas kods"), QStringLiteral("Rādītāja nosaukums"), QStringLiteral("Euro")}, false);
    // Rows with an empty caption are there for entries written by hand under their own code.
    const QList<LineRow> income = {
        {"9000", "Iestādes ieņēmumi "}, {"9100", "Ieņēmumi studijām "}, {"9110", "dotācijas no valsts budžeta"},
        {"9111", "no tām ieņēmumi no ES struktūrfondiem", 1}, {"9120", "pašu ieņēmumi no studiju maksas"},
        {"9130", "ieņēmumi no ārvalstu finanšu palīdzības"}, {"9140", "pārējie ieņēmumi"},
        {"9200", "Ieņēmumi zinātniskajai darbībai "}, {"9210", "Ieņēmumi no valsts budžeta "},
        {"9211", "ieņēmumi no ES struktūrfondiem", 1}, {"9220", "Ieņēmumi no ārvalstu finanšu palīdzības "},
        {"9230", "Ieņēmumi no līgumdarbiem ar Latvijas Republikas juridiskām personām"},
        {"9240", "Pārējie ieņēmumi zinātniskajai darbībai "}, {"9241", ""}, {"9242", ""},
        {"9300", "Pārējie ieņēmumi (norādiet būtiskākos)"}, {"9320", "", 1}, {"9321", ""},
    };
    y = AddLineTable(t, y, income, false) + 6;
    t.addExpr([this](const Context&) { return QStringLiteral("10. Iestādes budžeta izdevumi %1. gadā").arg(m_year - 1); },
              {0, y, 190, 6}).setBold().setFontSize(10).setName(QStringLiteral("Virsraksts10"));
    y = AddHeadings(t, y + 7, {QString(), QStringLiteral("Izdevumu postenis"), QStringLiteral("Kods"), QStringLiteral("Euro")}, true);
    // The sixth value is the text of column C, so the rows that have one pass an empty expression
    // and an empty name to reach it. Row 10020 has more than 90 characters and is drawn at double
    // height.
    const QList<LineRow> expenses = {
        {"10000", "Iestādes izdevumi "}, {"10010", "Darba samaksa (bruto)", 0, {}, {}, "1100"},
        {"10011", "akadēmiskajam personālam", 1}, {"10012", "administratīvajam personālam", 1},
        {"10013", "vispārējam personālam", 1},
        {"10020", "Darba devēja valsts sociālās apdrošināšanas obligātās iemaksas, sociāla rakstura   pabalsti un kompensācijas",
         0, {}, {}, "1200"},
        {"10030", "Preces un pakalpojumi ", 0, {}, {}, "2000"}, {"10040", "Subsīdijas un dotācijas ", 0, {}, {}, "3000"},
        {"10050", "Pamatkapitāla veidošana", 0, {}, {}, "5000"}, {"10051", "pamatlīdzekļi", 1, {}, {}, "5200"},
        {"10060", "Sociālie pabalsti ", 0, {}, {}, "6000"}, {"10061", "stipendijas", 1, {}, {}, "6291"},
        {"10062", "transporta izdevumu kompensācija", 1, {}, {}, "6292"},
        {"10070", "Pārējie izdevumi (norādiet būtiskākos)"}, {"10071", ""}, {"10072", ""},
    };
    AddLineTable(t, y, expenses, true);
}

// Two small tables share one load of counts: dormitory residents above, students by language of
// study below.
TPrParskatsTabula11::TPrParskatsTabula11()
{
    m_rep.setTitle(QStringLiteral("11. Dienesta viesnīcas, 12. pamatvalodas"));
    m_rep.setPrintIfEmpty(true);
    m_rep.setBeforePrint([this] {
        // StudLaiks is read here and not in the constructor, so the value in force at printing is
        // the one counted.
        m_counts = DormitoryAndLanguageCounts(kv::core::sessionTransaction(), StudLaiks);
        return true;
    });
    addFormFooter();
    Band& t = m_rep.titleBand().setHeight(110);
    Text(t, QStringLiteral("11. Studējošo skaits, kuri dzīvo dienesta viesnīcās"), {0, 0, 190, 6}, 10, true);
    double y = AddHeadings(t, 7, {QStringLiteral("Rindas kods"), QString(), QStringLiteral("Pavisam")}, false);
    // The headings end at 22 and the single row at 28; with the gap of 8 the second table begins
    // at 36.
    y = AddLineTable(t, y, {{"12000", "Studējošo skaits", 0, number([this] { return m_counts.dormitory; }), "DienVKopa"}},
                     false) + 8;
    Text(t, QStringLiteral("12. Studējošo skaits sadalījumā pēc studiju pamatvalodas"), {0, y, 190, 6}, 10, true);
    y = AddHeadings(t, y + 7, {QStringLiteral("Rindas kods"), QString(), QStringLiteral("Pavisam")}, false);
    // The quoted name at the end of each row becomes the name of its value cell. The indents of 3
    // set the later languages further right than the first one.
    AddLineTable(t, y,
                 {{"13000", "Studējošo skaits", 0, number([this] { return m_counts.all; }), "ValKopa"},
                  {"13001", "studē latviešu valodā", 1, number([this] { return m_counts.latvian; }), "ValLatv"},
                  {"13002", "krievu valodā", 3, number([this] { return m_counts.russian; }), "ValKriev"},
                  {"13003", "angļu valodā", 3, number([this] { return m_counts.english; }), "ValAngl"},
                  {"13004", "citā valodā (norādīt kādā)", 3, number([this] { return m_counts.other; }), "ValCita"}},
                 false);
}

// Admitted students by place of residence: one total, 14 numbered regions and those from abroad.
// Headings without a code separate the groups of regions.
TPrParskatsTabula14::TPrParskatsTabula14()
{
    m_rep.setTitle(QStringLiteral("13. Uzņemto sadalījums pēc dzīvesvietas"));
    m_rep.setPrintIfEmpty(true);
    m_rep.setBeforePrint([this] {
        // Uses the chosen year if there is one and the current year otherwise.
        m_table = AdmittedByResidence(kv::core::sessionTransaction(), StudLaiks, Gads > 0 ? Gads : kv::clock::today().year());
        return true;
    });
    addFormFooter();
    Band& t = m_rep.titleBand().setHeight(250);
    Text(t, QStringLiteral("13. Studijās uzņemto studentu sadalījums pēc dzīvesvietas"), {0, 0, 190, 6}, 10, true);
    double y = AddHeadings(t, 7, {QStringLiteral("Rindas kods"), QStringLiteral("Rādītāja nosaukums"),
                                  QStringLiteral("Pamatstudijās uzņemto skaits")}, false);
    // Regions are numbered from 1 on the form but from 0 in the array, so region(3) reads
    // regions[2]. The same 3 gives code "13003" and cell name "STAT_17003", which keeps the three
    // helpers in step within a row.
    const auto region = [this](int i) { return number([this, i] { return m_table.regions[static_cast<size_t>(i - 1)]; }); };
    const auto code = [](int i) { return QString::number(13000 + i); };
    const auto name = [](int i) { return QStringLiteral("STAT_%1").arg(17000 + i); };
    // This and the four texts after it are used as captions. Each is longer than 90 characters, so
    // AddLineTable gives its row double height.
    const QString p = QStringLiteral(
        "(Alojas, Ādažu, Babītes, Baldones, Carnikavas, Engures, Garkalnes, Ikšķiles, Inčukalna, Jaunpils, Kandavas, "
        "Krimuldas, Ķeguma, Ķekavas, Lielvārdes. Limbažu, Mālpils. Mārupes. Ogres, Olaines, Ropažu, Salacgrīvas, Salaspils, "
        "Saulkrastu, Sējas, Siguldas, Stopiņu, Tukuma novadi)");
    const QString v = QStringLiteral(
        "(Alūksnes, Amatas, Apes, Beverīnas, Burtnieku, Cesvaines, Cēsu, Ērgļu, Gulbenes, Jaunpiebalgas, Līgatnes, Lubānas, "
        "Madonas, Mazsalacas, Naukšēnu, Pārgaujas, Priekuļu, Raunas, Rūjienas, Smiltenes, Strenču, Valkas, Valmieras, "
        "Varakļānu, Vecpiebalgas novadi)");
    const QString k = QStringLiteral(
        "(Aizputes, Alsungas, Brocēnu, Dundagas, Durbes, Grobiņas, Kuldīgas, Nīcas, Pāvilostas, Priekules, Rojas, Rucavas, "
        "Saldus, Skrundas, Talsu, Vaiņodes, Ventspils novadi)");
    const QString z = QStringLiteral(
        "(Aizkraukles, Aknīstes, Auces, Bauskas, Dobeles, Iecavas, Jaunjelgavas, Jelgavas, Jēkabpils, Kokneses, Krustpils, "
        "Neretas, Ozolnieku, Pļaviņu, Rundāles, Salas, Skrīveru, Tērvetes, Vecumnieku, Viesītes novadi)");
    const QString l = QStringLiteral(
        "(Aglonas, Baltinavas, Balvu, Ciblas, Dagdas, Daugavpils, Ilūkstes, Kārsavas, Krāslavas, Līvānu, Ludzas, Preiļu, "
        "Rēzeknes, Riebiņu, Rugāju, Vārkavas, Viļakas, Viļānu , Zilupes novadi)");
    // The empty code marks a heading row, and the loop below goes by it. A region added here also
    // needs its place in the regions array, and the codes after it move.
    const QList<LineRow> rows = {
        {"13000", "Kopā:", 0, number([this] { return m_table.total; }), "SKAITS"},
        {"", "tajā skaitā:"},
        {code(1), "Rīgas statistiskais reģions\n(Rīga)", 0, region(1), name(1)},
        {"", "Pierīgas statistiskais reģions"},
        {code(2), "Jūrmala", 1, region(2), name(2)},
        {code(3), p, 1, region(3), name(3)},
        {"", "Vidzemes statistiskais reģions"},
        {code(4), "Valmiera", 1, region(4), name(4)},
        {code(5), v, 1, region(5), name(5)},
        {"", "Kurzemes statistiskais reģions"},
        {code(6), "Liepāja", 1, region(6), name(6)},
        {code(7), "Ventspils", 1, region(7), name(7)},
        {code(8), k, 1, region(8), name(8)},
        {"", "Zemgales statistiskais reģions"},
        {code(9), "Jelgava", 1, region(9), name(9)},
        {code(10), "Jēkabpils", 1, region(10), name(10)},
        {code(11), z, 1, region(11), name(11)},
        {"", "Latgales statistiskais reģions"},
        {code(12), "Daugavpils", 1, region(12), name(12)},
        {code(13), "Rēzekne", 1, region(13), name(13)},
        {code(14), l, 1, region(14), name(14)},
        {"13015", "Ārpus Latvijas", 0, number([this] { return m_table.abroad; }), "UznemtiAtskGdaArz"},
    };
    // region headings carry no number
    QList<LineRow> shown;
    // Each row is copied because the list is const and the headings' value is replaced.
    for (LineRow r : rows) {
        if (r.code.isEmpty())
            r.value = [](const Context&) { return QString(); };
        shown << r;
    }
    y = AddLineTable(t, y, shown, false) + 3;
    // the admitted whose residence the form has no row for are in the total only: say how many
    t.addExpr([this](const Context&) {
        // The text stays empty when everyone could be placed, so the line appears just when the
        // total is larger than the rows add up to.
        return m_table.unplaced > 0
            ? QStringLiteral("Dzīvesvieta nav nosakāma (nav rajona vai tā reģiona koda): %1").arg(m_table.unplaced)
            : QString();
    }, {0, y, 190, 5}).setFontSize(8).setName(QStringLiteral("Nenoteikti"));
}

// Two country tables with the same columns on one landscape page. The first has its headings in
// the title band and its rows in a sub-detail; that sub-detail's footer carries the headings of
// the second table, whose rows follow in another sub-detail.
TPrParskatsTabula12::TPrParskatsTabula12()
{
    m_rep.setTitle(QStringLiteral("14. Studējošie mobilie studenti. 15.Kvalifik.ieguvušie mobilie studenti"));
    // Set before contentWidth() is read below, since the column widths are meant for the landscape
    // page.
    m_rep.setLandscape();
    m_rep.setPrintIfEmpty(true);
    const double w = m_rep.page().contentWidth(); // 277 mm
    // A, B, C, then ten number columns
    QList<double> xs = {0, 18, 78, 96};
    // The number columns share 277 - 96 = 181, so each is 18.1 wide.
    const double numW = (w - 96) / 10;
    // Afterwards xs has 14 edges for 13 columns: xs[3] begins the first number column and xs[13]
    // is the right margin.
    for (int i = 1; i <= 10; ++i)
        xs << 96 + i * numW;
    // Draws title and column headings from y down and returns the y below them: 7 for the title,
    // 24 for the headings and 5 for the letters, so 36 from a start at 0. Both callers use the
    // result directly as the band's height.
    const auto headings = [xs, numW](Band& b, double y, const QString& title, const QString& col1, const QString& span) {
        Text(b, title, {0, y, 277, 6}, 10, true);
        y += 7;
        Cell(b, QStringLiteral("Rindas kods"), {xs[0], y, xs[1] - xs[0], 24});
        Cell(b, QStringLiteral("Valsts, kurā iegūta iepriekšējā izglītība"), {xs[1], y, xs[3] - xs[1], 8});
        Cell(b, QStringLiteral("Valsts nosaukums"), {xs[1], y + 8, xs[2] - xs[1], 16});
        Cell(b, QStringLiteral("Valsts kods"), {xs[2], y + 8, xs[3] - xs[2], 16});
        Cell(b, col1, {xs[3], y, xs[4] - xs[3], 24}, 7);
        Cell(b, QStringLiteral("Tai skaitā - sievietes"), {xs[4], y, xs[5] - xs[4], 24}, 7);
        // Spans the eight group columns; the two overall columns to its left take the full height
        // of 24 instead.
        Cell(b, span, {xs[5], y, xs[13] - xs[5], 8}, 7);
        const QStringList sub = {"41", "tai skaitā sievietes", "42(1), 42(2), 43, 44, 46", "tai skaitā sievietes",
                                 "45, 47, 49", "tai skaitā sievietes", "51", "tai skaitā sievietes"};
        for (int i = 0; i < sub.size(); ++i)
            Cell(b, sub[i], {xs[5 + i], y + 8, numW, 16}, 7);
        // One letter or number for each of the 13 columns, so the list has to be as long as xs
        // less one.
        const QStringList letters = {"A", "B", "C", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10"};
        for (int i = 0; i < letters.size(); ++i)
            Cell(b, letters[i], {xs[i], y + 24, xs[i + 1] - xs[i], 5});
        return y + 29;
    };
    // Refills the two lists that the sub-details point to. They are members and are assigned in
    // place, so the pointers taken below stay valid as long as the page object does.
    m_rep.setBeforePrint([this] {
        auto& tr = kv::core::sessionTransaction();
        const int y = kv::clock::today().year();
        m_students = MobileStudentsByCountry(tr, StudLaiks);
        m_graduates = MobileGraduatesByCountry(tr, StudLaiks, y);
        return true;
    });
    Band& ph = m_rep.pageHeader().setHeight(9);
    ph.addPrintTime({200, 0, 77, 4}, QStringLiteral("Printed : ")).setFontSize(7).setAlignment(Qt::AlignRight);
    ph.addPageNumber({200, 4, 77, 4}, QStringLiteral("Page : %1")).setFontSize(7).setAlignment(Qt::AlignRight);
    addFormFooter();

    Band& t = m_rep.titleBand();
    t.setHeight(headings(t, 0, QStringLiteral("14. No kopējā skaita mobilie studenti"),
                         QStringLiteral("Pavisam (1000. rindas 10. aile)"),
                         QStringLiteral("No kopējā mobilo studentu skaita studē programmās ar kodu")));
    // the two tables' rows as sub-details of the page's one row
    const auto rowsOf = [xs](SubDetail& sd, const QList<CountryRow>* rows, int base, const QString& prefix) {
        // The provider supplies just the number of rows, with an empty value in each; the cells
        // find their country by row index. It reads the size when called, so it sees the lists
        // loaded by the hook.
        sd.setRowsProvider([rows](const Context&) {
            return rowsFrom(static_cast<int>(rows->size()), [](int, const QString&) { return QVariant(); });
        });
        Band& d = sd.detail().setHeight(6);
        // Gives null for a row outside the list, and the cells then print an empty text.
        const auto at = [rows](const Context& c) -> const CountryRow* {
            return c.row() >= 0 && c.row() < rows->size() ? &(*rows)[c.row()] : nullptr;
        };
        // Codes are numbered by position: the first country of table 14 is 14001, the second
        // 14002. They do not identify a country from one print to the next.
        Cell(d, [base](const Context& c) { return QString::number(base + c.row() + 1); }, {xs[0], 0, xs[1] - xs[0], 6},
             prefix + QStringLiteral("Kods"));
        Cell(d, [at](const Context& c) { return at(c) ? at(c)->country : QString(); }, {xs[1], 0, xs[2] - xs[1], 6},
             prefix + QStringLiteral("Valsts"));
        // The country code is left blank for the hand.
        Cell(d, QString(), {xs[2], 0, xs[3] - xs[2], 6});
        for (int i = 0; i < 10; ++i)
            Cell(d, [at, i](const Context& c) { return at(c) ? QString::number(at(c)->cells.value(i)) : QString(); },
                 {xs[3 + i], 0, xs[4 + i] - xs[3 + i], 6}, prefix + QStringLiteral("C%1").arg(i + 1));
    };
    SubDetail& students = m_rep.addSubDetail();
    // Needed because the footer of this sub-detail holds the headings of table 15, which must
    // appear even when there is no mobile student to list.
    students.setPrintIfEmpty(true);
    rowsOf(students, &m_students, 14000, QStringLiteral("T14"));
    Band& between = students.footer();
    // Starts at 4 to leave a gap under the last country row, which makes this band 40 high.
    between.setHeight(headings(between, 4, QStringLiteral("15. No kopējā grādu vai kvalifikāciju ieguvušo skaita mobilie studenti "),
                               QStringLiteral("Pavisam (3000. rindas 5. aile)"),
                               QStringLiteral("No kopējā grādu vai kvalifikāciju ieguvušo mobilo studentu skaita studē "
                                              "programmās ar kodu")));
    // Must be added after the students' sub-detail, so that its rows come under the headings in
    // that footer.
    SubDetail& graduates = m_rep.addSubDetail();
    rowsOf(graduates, &m_graduates, 15000, QStringLiteral("T15"));

    // Closing block for the hand: two boxes for the hours and minutes spent, the date and the
    // signature.
    Band& s = m_rep.summary().setHeight(30);
    Text(s, QStringLiteral("Lūdzu norādiet, cik laika Jūs patērējāt šā pārskata aizpildīšanai"), {0, 4, 130, 6});
    s.addRect({135, 4, 12, 7});
    s.addRect({160, 4, 12, 7});
    Text(s, QStringLiteral("stundas        minūtes"), {133, 12, 60, 5}, 8);
    Text(s, QStringLiteral("20__.g.\"__\"_________________"), {0, 22, 90, 6});
    Text(s, QStringLiteral("Vadītājs_____________________"), {180, 22, 97, 6});
}

// A blank staff form: nothing is loaded, so there is no before-print hook, and both value columns
// are empty.
TPrParskatsTabula8::TPrParskatsTabula8()
{
    m_rep.setTitle(QStringLiteral("7. Augstskolas personals"));
    m_rep.setPrintIfEmpty(true);
    addFormFooter();
    Band& t = m_rep.titleBand().setHeight(265);
    Text(t, QStringLiteral("7. Augstskolas personāls pārskata gada 1.oktobrī"), {0, 0, 190, 6}, 10, true);
    // These edges repeat the widths AddLineTable uses with two blank values: 20 for the code, 110
    // for the caption and 30 for each value. AddHeadings has a single value column, so the
    // headings are drawn here.
    const QList<double> xs = {0, 20, 130, 160, 190};
    const QStringList heads = {"Rindas kods", "Rādītāja nosaukums", "Pavisam", "tai skaitā sievietes"};
    const QStringList letters = {"A", "B", "1", "2"};
    for (int i = 0; i < heads.size(); ++i) {
        Cell(t, heads[i], {xs[i], 7, xs[i + 1] - xs[i], 10}).setFrame(FrameAll, 0.5);
        Cell(t, letters[i], {xs[i], 17, xs[i + 1] - xs[i], 5});
    }
    // Rows that need bold or a lead text are written as LineRow(...) because a plain brace list
    // cannot take the calls. The rows without a code are headings, yet they get blank value cells
    // like the others.
    const QList<LineRow> rows = {
        LineRow("7100", "Augstskolas personāls pamatdarbā \n").setBold(),
        LineRow("7110", "akadēmiskais personāls", 3).setBold().setLead("tai skaitā"),
        {"7111", "profesori", 4}, {"7112", "asociētie profesori", 4}, {"7113", "docenti", 4}, {"7114", "lektori", 4},
        {"7115", "asistent", 4}, {"7116", "vadošie pētnieki un pētnieki", 4},
        {"7117", "No akadēmiskā personāla profesori, asociētie profesori, docenti, lektori vai asistenti, kuri papildus "
                 "ievēlēti par vadošajiem pētniekiem un pētniekiem"},
        LineRow("7120", "vispārējais personāls (ar algas nodokļu grāmatiņām)", 3).setBold(),
        {"7121", "tai skaitā augstkolas rektors/ koledžas direktors", 4},
        {"7200", "No akadēmiskā personāla personas ar zinātnisko grādu"},
        {"7300", "No akadēmiskā personāla personas no ārvalstīm"},
        {"", "Akadēmiskā personāla noslodze (no 7110. rindas darbinieku skaits)"},
        {"7301", "mazāk kā 0.25 slodzes", 2}, {"7302", "0.25 līdz 0.49 slodzes", 2}, {"7303", "0.5 līdz 0.74 slodzes", 2},
        {"7304", "0.75 līdz 0.99 slodzes", 2}, {"7305", "1 pilna slodze", 2}, {"7306", "1.01 līdz 1.49 slodzes", 2},
        {"7307", "1.5 līdz 2.00 slodzes", 2},
        {"7400", "Akadēmiskais personāls, kuram augstskola nav pamatievēlēšanas vieta (viesprofesori, viesdocenti, vieslektori)"},
        {"7401", "no tiem ārvalstu viesprofesori, viesdocenti, vieslektori"},
        {"", "Akadēmiskā personāla sadalījums pēc vecuma (no 7110.rindas)"},
        {"7701", "jaunāki par 25 gadiem", 2}, {"7702", "25 - 29 gadi", 2}, {"7703", "30 - 34 gadi", 2},
        {"7704", "35 - 39 gadi", 2}, {"7705", "40 - 44 gadi", 2}, {"7706", "45 - 49 gadi", 2}, {"7707", "50 - 54 gadi", 2},
        {"7708", "55 - 59 gadi", 2}, {"7709", "60 - 64 gadi", 2}, {"7710", "65 gadi un vairāk", 2},
    };
    // Starts at 22, just under the headings: 7 + 10 + 5. The rows end at 244, within the band's
    // 265.
    AddLineTable(t, 22, rows, false, 6, 2);
}

// Another blank form, for floor areas.
TPrParskatsTabula9::TPrParskatsTabula9()
{
    m_rep.setTitle(QStringLiteral("8. Telpu platība"));
    m_rep.setPrintIfEmpty(true);
    Band& ph = m_rep.pageHeader().setHeight(9);
    ph.addPrintTime({130, 0, 60, 4}, QStringLiteral("Printed : ")).setFontSize(7).setAlignment(Qt::AlignRight);
    ph.addPageNumber({130, 4, 60, 4}, QStringLiteral("Page : %1")).setFontSize(7).setAlignment(Qt::AlignRight);
    addFormFooter();
    Band& t = m_rep.titleBand().setHeight(80);
    Text(t, QStringLiteral("8. Telpu platība"), {0, 0, 190, 6}, 9, true);
    const double y = AddHeadings(t, 7, {QStringLiteral("Rindas kods"), QStringLiteral(" "), QStringLiteral("Platība m2")}, false);
    // One blank value keeps the widths of AddHeadings, and it lets the value cell follow the row's
    // bold, which a row without an expression would not get otherwise.
    AddLineTable(t, y,
                 {LineRow("800", "Kopējā platība:").setBold(), {"801", "Tai skaitā: studiju un zinātniskā darba telpu platība"},
                  {"802", "sporta un atpūtas telpu platība", 2}, {"803", "saimnieciskās darbības telpu platība", 2},
                  {"804", "dienesta viesnīcu platība", 2}, {"805", "pārējo telpu platība", 2},
                  {"810", "No kopējās platības - citiem lietotājiem iznomāto telpu platība"}},
                 false, 6, 1);
}

} // namespace kv::statereports
