/*
 * Lays out four study certificates as report bands. The constructors only describe each form:
 * calculated fields, title, groups, cells and signer are registered on m_rep, and the expressions
 * in them run later against the grade rows of a rendering. The helpers in the unnamed namespace
 * hold what several forms repeat, so that one column list places both the captions and the cells
 * below them. The two academic forms ask earnsCredits whether a row shows its points and grade.
 * The form with semester sums also gathers its printed rows in m_lines and writes them to the side
 * file once the preview closes.
 */
#include "affairs/printouts/Certificates.h"

#include "core/MyProcDates.h"
#include "core/MyProcTexts.h"
#include "platform/clock/Clock.h"

namespace kv::affairs {

using namespace kv::report;

namespace {

constexpr double kTableFont = 9;

// Gives back a function and not a finished text, so the clock is read when the label is rendered
// and not when the form is constructed.
Expr dateInWords()
{
    return [](const Context&) { return kv::core::DateLvText(kv::clock::today()); };
}

// The kind is passed along with the mark because the same number means different things: 1 is a
// pass for a pass/fail credit but a failing mark for an exam. As an Expr it can fill a cell
// directly or be called on the spot, as the ShAtzime field does.
Expr latvianGrade()
{
    return [](const Context& c) {
        return kv::core::GradeText(IntOf(c, QStringLiteral("ATZIME")), IntOf(c, QStringLiteral("VEIDS")),
                                   kv::core::GradeLatvian);
    };
}

// Takes the mark and kind from the current row. An exam marked 4 gives true and one marked 3
// false, while a pass/fail credit with 1 gives true.
bool earnsCredits(const Context& c)
{
    return GradeEarnsCredits(IntOf(c, QStringLiteral("ATZIME")), IntOf(c, QStringLiteral("VEIDS")));
}

// The place, the date in words and the number blank of a certificate's title.
void addPlaceDateNumber(Band& t, double y, double width)
{
    t.addText(QStringLiteral("Rīgā"), {0, y, 40, 5});
    t.addExpr(dateInWords(), {0, y + 6, 90, 5}).setName(QStringLiteral("shDatums"));
    // Placed from the right edge so that one helper serves both page orientations: with a width of
    // 190 the blank begins at 140.
    t.addText(QStringLiteral("Nr._________"), {width - 50, y + 6, 50, 5}).setAlignment(Qt::AlignRight | Qt::AlignTop);
}

// One detail line: each column's value under its caption.
void addCells(Band& d, const QList<Column>& columns, const QList<QPair<QString, Expr>>& values,
              const QList<int>& stretching = {0, 1})
{
    d.setHeight(5);
    // Values and columns are paired by position, so both lists must keep the same order; when
    // their lengths differ, the surplus of the longer one is not printed.
    for (int i = 0; i < columns.size() && i < values.size(); ++i) {
        // The cell is one unit narrower than its column to keep neighbours apart: a column at 55
        // with width 55 gets a cell ending at 109, and the next begins at 110.
        Label& l = d.addExpr(values[i].second, {columns[i].left, 0.5, columns[i].width - 1, 4})
                       .setFontSize(kTableFont).setName(values[i].first);
        if (stretching.contains(i))
            l.setAutoStretch(); // names may take several lines
    }
}

// Follows the order of portraitColumns, since addCells matches the two by index. A change to one
// needs the same change in the other.
QList<QPair<QString, Expr>> completedPartCells()
{
    return {{QStringLiteral("STUDKURSS"), field(QStringLiteral("STUDKURSS"))},
            {QStringLiteral("ShPasniedzejs"), field(QStringLiteral("ShPasniedzejs"))},
            {QStringLiteral("KREDITPUNKTI"), field(QStringLiteral("KREDITPUNKTI"))},
            {QStringLiteral("ECTS_PUNKTI"), field(QStringLiteral("ECTS_PUNKTI"))},
            {QStringLiteral("Vertejums"), latvianGrade()},
            {QStringLiteral("DATUMS"), field(QStringLiteral("DATUMS"))}};
}

// The columns adjoin, each left edge being the sum of the widths before it, and the last ends at
// 168 + 22 = 190. Widening one means moving all those to its right.
QList<Column> portraitColumns(const QString& credits, const QString& date)
{
    return {{QStringLiteral("Kursa nosaukums"), 0, 55},
            {QStringLiteral("Mācībspēka vārds, uzvārds, akadēmiskais amats"), 55, 55},
            {credits, 110, 16},
            {QStringLiteral("ECTS"), 126, 12},
            {QStringLiteral("Vērtējums"), 138, 30},
            {date, 168, 22}};
}

} // namespace

// Veids still has its default while this runs. It takes effect through passedOnly() when the rows
// are read, so a caller may set it after construction but must do so before rendering.
TPrIzzinaApgProgr::TPrIzzinaApgProgr() : CertificatePrintout(CertificateKind::CompletedPart)
{
    m_rep.setTitle(QStringLiteral("Izziņa"));
    const double w = m_rep.page().contentWidth();
    Band& t = m_rep.titleBand().setHeight(44);
    addInstitutionLine(t);
    t.addText(QStringLiteral("IZZIŅA"), {0, 8, w, 6}).setBold().setFontSize(12).setAlignment(Qt::AlignHCenter);
    t.addText(QStringLiteral("par apgūto programmas daļu"), {0, 14, w, 6}).setBold().setFontSize(12)
        .setAlignment(Qt::AlignHCenter);
    addPlaceDateNumber(t, 22, w);
    // The paragraph is the lowest item of the title band, so it can stretch downwards without
    // running over another label.
    addParagraph(t, {0, 36, w, 5}, 10);

    // Grouped by the semester's key and not its number, so two semesters that share a number are
    // still told apart.
    Group& g = addSemesterGroup(QStringLiteral("ISSEMESTRIS"));
    const QList<Column> columns = portraitColumns(QStringLiteral("Kredīt. punkti"), QStringLiteral("Pārbaud. datums"));
    addCaptions(g.header(), columns);
    addCells(m_rep.detail(), columns, completedPartCells());

    // The expressions capture this and read m_isi when they run. The settings row is read before
    // each rendering, so a value copied here would still be empty.
    addSigner(m_rep.summary().setHeight(16), 8, [this](const Context&) { return m_isi.directorTitle; },
              [this](const Context&) { return m_isi.directorName; });
}

TPrZinasParStudGaitu::TPrZinasParStudGaitu() : CertificatePrintout(CertificateKind::StudyProgress)
{
    m_rep.setTitle(QStringLiteral("Ziņas par studiju gaitu"));
    const double w = m_rep.page().contentWidth();
    Band& t = m_rep.titleBand().setHeight(22);
    addInstitutionLine(t);
    t.addText(QStringLiteral("Ziņas par studiju gaitu pa semestriem"), {0, 8, w, 6}).setBold().setFontSize(12)
        .setAlignment(Qt::AlignHCenter);
    addParagraph(t, {0, 16, w, 5}, 10);

    // grouped by the semester number, headed by the first row's semester
    Group& g = addSemesterGroup(QStringLiteral("SEMESTRIS"));
    // The footer holds no labels; its height alone makes the gap between one semester and the
    // next.
    g.footer().setHeight(3);
    const QList<Column> columns =
        portraitColumns(QStringLiteral("Kredīt- punkti"), QStringLiteral("Pārbaudījuma datums"));
    addCaptions(g.header(), columns);
    addCells(m_rep.detail(), columns, completedPartCells());

    // This form is signed by the methodist, where the other Latvian forms take the director.
    addSigner(m_rep.summary().setHeight(16), 8, [this](const Context&) { return m_isi.methodistTitle; },
              [this](const Context&) { return m_isi.methodistName; });
}

TPrAkademIzzinaVLB::TPrAkademIzzinaVLB() : CertificatePrintout(CertificateKind::AcademicBySemester)
{
    m_rep.setTitle(QStringLiteral("Akadēmiskā izziņa"));
    // a passed pass/fail credit counts with its credit points like a graded course
    m_rep.addCalcField(QStringLiteral("ShAtzime"), [](const Context& c) {
        const QString kind = kv::core::AssessmentTypeText(IntOf(c, QStringLiteral("VEIDS")));
        // A row without credits shows the kind of assessment alone; one with credits adds a space
        // and the grade in Latvian.
        return earnsCredits(c) ? kind + u' ' + latvianGrade()(c).toString() : kind;
    });
    // A row without credits yields an empty value instead of its stored points. The cell, the
    // semester sum and the side file all read this field, so they work from the same figure.
    m_rep.addCalcField(QStringLiteral("ShKreditpunkti"),
                       [](const Context& c) { return earnsCredits(c) ? c.value(QStringLiteral("KREDITPUNKTI")) : QVariant(); });
    m_rep.addCalcField(QStringLiteral("ShECTS"),
                       [](const Context& c) { return earnsCredits(c) ? c.value(QStringLiteral("ECTS_PUNKTI")) : QVariant(); });

    const double w = m_rep.page().contentWidth();
    // The first text stands at 43, which leaves the upper part of the title blank. The paragraph
    // begins at 65 and is 5 high, so it ends at 70, within the band's 78, before any stretching.
    Band& t = m_rep.titleBand().setHeight(78);
    t.addText(QStringLiteral("AKADĒMISKĀ IZZIŅA"), {0, 43, w, 6}).setBold().setFontSize(12)
        .setAlignment(Qt::AlignHCenter);
    addPlaceDateNumber(t, 51, w);
    addParagraph(t, {0, 65, w, 5}, 10);

    Group& g = addSemesterGroup(QStringLiteral("SEMESTRIS"));
    const QList<Column> columns = {{QStringLiteral("Kursa nosaukums"), 0, 80},
                                   {QStringLiteral("Mācībspēka vārds, uzvārds, akadēmiskais amats"), 80, 80},
                                   {QStringLiteral("Kredīt- punkti"), 160, 18},
                                   {QStringLiteral("ECTS"), 178, 15},
                                   {QStringLiteral("Kontroles veids / Vērtējums"), 193, 52},
                                   {QStringLiteral("Pārbaudījuma datums"), 245, 32}};
    addCaptions(g.header(), columns);
    addCells(m_rep.detail(), columns,
             {{QStringLiteral("STUDKURSS"), field(QStringLiteral("STUDKURSS"))},
              {QStringLiteral("ShPasniedzejs"), field(QStringLiteral("ShPasniedzejs"))},
              {QStringLiteral("ShKreditpunkti"), field(QStringLiteral("ShKreditpunkti"))},
              {QStringLiteral("ShECTS"), field(QStringLiteral("ShECTS"))},
              {QStringLiteral("ShAtzime"), field(QStringLiteral("ShAtzime"))},
              {QStringLiteral("DATUMS"), field(QStringLiteral("DATUMS"))}});

    // the semester's sums start again after each footer
    m_rep.addSum(QStringLiteral("SemKreditp"), QStringLiteral("ShKreditpunkti"), &g);
    // Passing the group is what limits a sum to one semester. Two rows with 3 and 2 ECTS points
    // print 5 in the footer, and the next semester does not carry that 5 on.
    m_rep.addSum(QStringLiteral("SemECTS"), QStringLiteral("ShECTS"), &g);
    Band& f = g.footer().setHeight(7);
    f.addHLine(0.5, 0, w);
    f.addText(QStringLiteral("Summa semestrī    "), {0, 1, 160, 5}).setFontSize(kTableFont).setBold()
        .setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The sums repeat the positions of columns 2 and 3, less the one-unit gap: 160 with 18 - 1 =
    // 17, and 178 with 15 - 1 = 14. They have to move whenever those columns do.
    f.addExpr(aggregate(QStringLiteral("SemKreditp")), {160, 1, 17, 5}).setFontSize(kTableFont).setBold()
        .setName(QStringLiteral("SemKreditp"));
    f.addExpr(aggregate(QStringLiteral("SemECTS")), {178, 1, 14, 5}).setFontSize(kTableFont).setBold()
        .setName(QStringLiteral("SemECTS"));

    // Collecting happens as each detail row is printed, when the calculated fields are at hand. A
    // repeated rendering would add every row again if startRendering() did not empty m_lines
    // first.
    m_rep.detailBand()->setAfterPrint([this](const Context& c) {
        QStringList line;
        // The order of these names is the field order of a side-file line. The file gets no
        // heading row, so its reader depends on this order.
        for (const char* name : {"UZVARDS", "VARDS", "PERS_KODS", "STUDKURSS", "ShPasniedzejs", "ShKreditpunkti",
                                 "ShECTS", "ShAtzime", "DATUMS"})
            line << SideFileField(c.value(QString::fromLatin1(name)));
        m_lines << line;
    });

    addSigner(m_rep.summary().setHeight(16), 8, [this](const Context&) { return m_isi.directorTitle; },
              [this](const Context&) { return m_isi.directorName; });
}

// The lines are complete only after rendering, so the file is written here; a preview that ends
// with another result leaves the file as it was.
void TPrAkademIzzinaVLB::afterPreview(PreviewResult result)
{
    if (result == PreviewResult::Closed)
        WriteSideFile(sideFileName(), m_lines);
}

TPrAkademIzzinaPLOVU::TPrAkademIzzinaPLOVU() : CertificatePrintout(CertificateKind::AcademicItalian)
{
    m_rep.setTitle(QStringLiteral("Certificato accademico"));
    // every passed course prints, a pass/fail credit with its ECTS and "Approvato"
    m_rep.addCalcField(QStringLiteral("ShECTS"),
                       [](const Context& c) { return earnsCredits(c) ? c.value(QStringLiteral("ECTS_PUNKTI")) : QVariant(); });
    // The return type is spelled out because the branches return different expressions, which must
    // both become a QVariant. Without credits the grade cell gets an empty string.
    m_rep.addCalcField(QStringLiteral("ShAtzime"), [](const Context& c) -> QVariant {
        if (!earnsCredits(c))
            return QString();
        return u' ' + kv::core::GradeText(IntOf(c, QStringLiteral("ATZIME")), IntOf(c, QStringLiteral("VEIDS")),
                                          kv::core::GradeItalian);
    });
    // No group is given, as this form has none, so the numbering runs through the whole
    // certificate.
    m_rep.addCount(QStringLiteral("Nr"));

    const double w = m_rep.page().contentWidth();
    Band& t = m_rep.titleBand().setHeight(45);
    t.addText(QStringLiteral("Certificato accademico"), {0, 28, w, 7}).setBold().setFontSize(14)
        .setAlignment(Qt::AlignHCenter);
    addParagraph(t, {0, 38, w, 6}, 12);
    const QList<Column> columns = {{QStringLiteral("Nr."), 0, 10},
                                   {QStringLiteral("Materia"), 10, 100},
                                   {QStringLiteral("Cr. ECTS"), 110, 20},
                                   {QStringLiteral("Numero di lezioni"), 130, 30},
                                   {QStringLiteral("Voto"), 160, 30}};
    // Without a semester group there is no group header to carry the captions, so they hang below
    // the title as its child band.
    AddColumnCaptions(t.addChild(9), columns, 9, 9);
    // The closing {1} lets only the subject stretch. The default would also stretch column 0,
    // which holds the row number here and not a name.
    addCells(m_rep.detail(), columns,
             {{QStringLiteral("Nr"), aggregate(QStringLiteral("Nr"))},
              {QStringLiteral("STUDKURSS"), field(QStringLiteral("STUDKURSS"))},
              {QStringLiteral("ShECTS"), field(QStringLiteral("ShECTS"))},
              {QStringLiteral("STUNDAS"), field(QStringLiteral("STUNDAS"))},
              {QStringLiteral("ShAtzime"), field(QStringLiteral("ShAtzime"))}},
             {1});

    Band& s = m_rep.summary().setHeight(30);
    s.addExpr([](const Context&) { return QStringLiteral("Riga, il ") + DateText(kv::clock::today()); }, {0, 8, 90, 5})
        .setName(QStringLiteral("Datums"));
    s.addText(QStringLiteral("Direttore dell’UMKA di Riga"), {0, 16, 90, 5});
    s.addExpr([this](const Context&) { return m_isi.directorName; }, {100, 16, 90, 5}).setName(QStringLiteral("shDirFIO"));
}

} // namespace kv::affairs
