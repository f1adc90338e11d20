/*
 * Builds the grade sheet of one student for one semester. loadRows turns the form's semester text
 * into a key and hands the query's rows to the report, while build lays out the bands once from a
 * Design that supplies the captions, the course, the grade text and the credit expressions. The
 * small text functions read columns by the aliases set in the query, so the aliases and those
 * functions must change together. Calculated fields feed both the detail cells and the totals.
 */
#include "affairs/printouts/SemesterGradePrintout.h"

#include "core/MyProcLookups.h"
#include "core/MyProcTexts.h"
#include "core/Session.h"

namespace kv::affairs {

using namespace kv::report;

// Blanks around the number are accepted, so " 12 " gives 12. Empty text, "12a" or a number too
// large for an int gives 0.
int SemesterKeyOf(const QString& text)
{
    bool ok = false;
    const int key = text.trimmed().toInt(&ok);
    return ok ? key : 0;
}

// A grade without a teacher, or a student without a programme, keeps its row through the left
// joins, whereas the student, course and semester must exist. Names are aliased because students
// and teachers both have VARDS and UZVARDS, and courses and programmes both have GNOS. There is no
// pass condition, so failed grades come along too. The final O_ATZIMES.ISN in the ordering fixes
// the sequence of several grades in the same course.
kv::db::RowSet SemesterGradeRows(int studentIsn, int semesterIsn)
{
    return kv::db::Query::select(kv::core::sessionTransaction(),
        QStringLiteral(
            "SELECT N_STUDENTS.VARDS AS STUD_VARDS, N_STUDENTS.UZVARDS AS STUD_UZVARDS, N_STUDENTS.STUDAPL_NR, "
            "N_STUDENTS.STUDIJU_VEIDS, N_STUDENTS.PERS_KODS, N_STUDENTS.KURSS, N_STUDENTS.GRUPA, "
            "N_STUDENTS.ISSTUDPROGR, O_ATZIMES.VEIDS, O_ATZIMES.KREDITPUNKTI, O_ATZIMES.ECTS_PUNKTI, "
            "O_ATZIMES.DATUMS, O_ATZIMES.ATZIME, O_ATZIMES.MAC_GADS, N_STUDKURSS.KODS, "
            "N_STUDKURSS.GNOS AS STUDKURSS, N_SEMESTRI.SEMESTRIS, N_PASNIEDZEJS.VARDS AS PASN_VARDS, "
            "N_PASNIEDZEJS.UZVARDS AS PASN_UZVARDS, N_PASNIEDZEJS.AKADEM_AMATS, N_STUDPROGR.GNOS AS STUDPROGR "
            "FROM O_ATZIMES "
            "JOIN N_STUDENTS ON N_STUDENTS.ISN = O_ATZIMES.ISSTUDENTS "
            "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
            "JOIN N_SEMESTRI ON N_SEMESTRI.ISN = O_ATZIMES.ISSEMESTRIS "
            "LEFT JOIN N_PASNIEDZEJS ON N_PASNIEDZEJS.ISN = O_ATZIMES.ISPASNIEDZEJS "
            "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
            "WHERE N_STUDENTS.ISN = :ISSTUDENTS AND O_ATZIMES.ISSEMESTRIS = :ISSEMESTRIS "
            "ORDER BY N_STUDKURSS.KODS, N_STUDKURSS.GNOS, O_ATZIMES.ISN"),
        {{QStringLiteral("ISSTUDENTS"), studentIsn}, {QStringLiteral("ISSEMESTRIS"), semesterIsn}});
}

QString SubjectText(const Context& c)
{
    return c.text(QStringLiteral("KODS")) + u' ' + c.text(QStringLiteral("STUDKURSS"));
}

// Joins the title, the first letter of the first name and the surname: "amats", "Vārds" and
// "Uzvārds" give "amats V. Uzvārds". The early return keeps a grade without a teacher from
// printing a lone ". ".
QString TeacherShortText(const Context& c)
{
    const QString first = c.text(QStringLiteral("PASN_VARDS"));
    const QString last = c.text(QStringLiteral("PASN_UZVARDS"));
    if (first.isEmpty() && last.isEmpty()) // no teacher on the grade
        return {};
    return c.text(QStringLiteral("AKADEM_AMATS")) + u' ' + first.left(1) + QStringLiteral(". ") + last;
}

QString StudentNameText(const Context& c)
{
    return c.text(QStringLiteral("STUD_VARDS")) + u' ' + c.text(QStringLiteral("STUD_UZVARDS"));
}

void SemesterGradePrintout::loadRows()
{
    m_rep.setRows(SemesterGradeRows(IsStudents, SemesterKeyOf(IsSemestris)));
}

// The name is looked up by the student key, since with no grade rows there is no row to take it
// from.
QString SemesterGradePrintout::noDataText() const
{
    return QStringLiteral("Studentam %1 izvēlētajā semestrī nav vērtējumu !!!").arg(kv::core::StudentName(kv::core::sessionTransaction(), IsStudents));
}

// Registers everything by name: the sums refer to ShKreditp and ShECTS, and the cells to these
// fields and to the counter, so renaming one means renaming its uses as well.
void SemesterGradePrintout::build(const Design& design)
{
    m_rep.addCalcField(QStringLiteral("Prieksmets"), [](const Context& c) { return SubjectText(c); });
    m_rep.addCalcField(QStringLiteral("PasnVardsUzvards"), [](const Context& c) { return TeacherShortText(c); });
    m_rep.addCalcField(QStringLiteral("StudVardsUzvards"), [](const Context& c) { return StudentNameText(c); });
    m_rep.addCalcField(QStringLiteral("StudijuVeidsVardiem"), [](const Context& c) {
        return kv::core::StudyModeText(IntOf(c, QStringLiteral("STUDIJU_VEIDS")));
    });
    // The query also returns failed grades, so the design's expressions decide what a row
    // contributes. Columns and totals read the same two fields and so rest on the same values.
    m_rep.addCalcField(QStringLiteral("ShKreditp"), design.credits);
    m_rep.addCalcField(QStringLiteral("ShECTS"), design.ects);
    m_rep.addSum(QStringLiteral("SumKreditp"), QStringLiteral("ShKreditp"));
    m_rep.addSum(QStringLiteral("SumECTS"), QStringLiteral("ShECTS"));
    m_rep.addCount(QStringLiteral("Nr"));

    // title: the student's data from the first row
    const double top = design.titleTop;
    // All title positions are offsets from top. The last line of pairs stands at top + 26, which
    // the height of top + 32 has to cover.
    Band& t = m_rep.titleBand().setHeight(top + 32);
    t.addText(QString(), {0, top, 190, 8}).setBold().setFontSize(16).setAlignment(Qt::AlignHCenter | Qt::AlignTop)
        .setName(QStringLiteral("shHeader"));
    const double x2 = 110;
    AddPair(t, 0, top + 11, QStringLiteral("Students :"), QStringLiteral("StudVardsUzvards"), field("StudVardsUzvards"), 80);
    AddPair(t, x2, top + 11, QStringLiteral("Studiju veids:"), QStringLiteral("StudijuVeidsVardiem"),
            field("StudijuVeidsVardiem"), 50);
    AddPair(t, 0, top + 16, design.personalCodeCaption, QStringLiteral("PERS_KODS"), field("PERS_KODS"), 40);
    // The group pair starts 4 units after the x that AddPair returns, not at a fixed place, so it
    // follows the course pair before it.
    const double x3 = AddPair(t, x2, top + 16, QStringLiteral("Kurss:"), QStringLiteral("Kurss"), design.course, 10);
    AddPair(t, x3 + 4, top + 16, QStringLiteral("Grupa:"), QStringLiteral("GRUPA"), field("GRUPA"), 30);
    AddPair(t, 0, top + 21, QStringLiteral("Studenta apl. nr.:"), QStringLiteral("STUDAPL_NR"), field("STUDAPL_NR"), 40);
    AddPair(t, x2, top + 21, QStringLiteral("Mācību gads:"), QStringLiteral("MAC_GADS"), field("MAC_GADS"), 30);
    AddPair(t, 0, top + 26, QStringLiteral("Studiju programma:"), QStringLiteral("STUDPROGR"), field("STUDPROGR"), 75);
    AddPair(t, x2, top + 26, QStringLiteral("Semestris:"), QStringLiteral("SEMESTRIS"),
            [](const Context& c) { return SemesterNumberText(c.value(QStringLiteral("SEMESTRIS"))); }, 40);

    // The list sets both captions and cells, and its last column ends at 156 + 34 = 190, the width
    // of the line above the totals.
    const QList<Column> columns = {
        {QStringLiteral("Nr."), 0, 8},
        {QStringLiteral("Kursa šifrs un nosaukums"), 8, 58},
        {design.creditsCaption, 66, 13},
        {QStringLiteral("ECTS"), 79, 11},
        {QStringLiteral("Kontroles veids"), 91, 19},
        {QStringLiteral("Vērtējums"), 110, 29},
        {QStringLiteral("Datums"), 139, 17},
        {QStringLiteral("Docētājs"), 156, 34},
    };
    AddColumnCaptions(m_rep.columnHeader().setHeight(8), columns, 8, 8);

    Band& d = m_rep.detail().setHeight(4);
    const double fs = 8;
    // The index picks the column, so a value stands under its caption as long as the calls below
    // follow the list. Returning the label lets each call add its own alignment or stretching. The
    // references it captures are to locals, so it must not outlive build.
    const auto cell = [&](int i, Expr value, const QString& name) -> Label& {
        return d.addExpr(std::move(value), {columns[i].left, 0, columns[i].width - 1, 4}).setFontSize(fs).setName(name);
    };
    cell(0, aggregate(QStringLiteral("Nr")), QStringLiteral("Nr")).setFormat(QStringLiteral("0"));
    cell(1, field(QStringLiteral("Prieksmets")), QStringLiteral("Prieksmets")).setAutoStretch();
    cell(2, field(QStringLiteral("ShKreditp")), QStringLiteral("Kreditp")).setAlignment(Qt::AlignRight);
    cell(3, field(QStringLiteral("ShECTS")), QStringLiteral("ECTS")).setAlignment(Qt::AlignRight);
    cell(4, [](const Context& c) { return kv::core::AssessmentTypeText(IntOf(c, QStringLiteral("VEIDS"))); },
         QStringLiteral("KontrVeids")).setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    cell(5, design.grade, QStringLiteral("Vertejums"));
    cell(6, field(QStringLiteral("DATUMS")), QStringLiteral("DATUMS"));
    cell(7, field(QStringLiteral("PasnVardsUzvards")), QStringLiteral("PasnVardsUzvards")).setAutoStretch();

    Band& s = m_rep.summary().setHeight(24);
    s.addHLine(0, 0, 190);
    s.addText(QStringLiteral("KOPĀ:"), {8, 1, 57, 4}).setFontSize(fs).setBold().setAlignment(Qt::AlignRight);
    // The totals repeat the geometry of their columns by hand: 66 with width 13 - 1 = 12, and 79
    // with 11 - 1 = 10. Moving a column in the list does not move them.
    s.addExpr(aggregate(QStringLiteral("SumKreditp")), {66, 1, 12, 4}).setFontSize(fs).setBold()
        .setAlignment(Qt::AlignRight).setName(QStringLiteral("SumKreditp"));
    s.addExpr(aggregate(QStringLiteral("SumECTS")), {79, 1, 10, 4}).setFontSize(fs).setBold()
        .setAlignment(Qt::AlignRight).setName(QStringLiteral("SumECTS"));
    // Points to a band held by the report, not to a copy, so additions made through it after build
    // appear in the printed summary.
    m_summary = &s;
}

} // namespace kv::affairs
