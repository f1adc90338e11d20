/*
 * Prints one student's grades of a semester under one of two headings, chosen by Veids, and puts
 * the printed rows into a side file. The constructor builds the bands once; texts that vary from
 * run to run are read through lambdas from members that beforePrint fills. While the rows are
 * rendered, the detail band collects a line for each in m_lines, and afterPreview writes them out.
 */
#include "affairs/printouts/TPrAtzGramTab.h"

#include "core/MyProcTexts.h"

namespace kv::affairs {

using namespace kv::report;

TPrAtzGramTab::TPrAtzGramTab()
{
    m_rep.setTitle(QStringLiteral("Semestra vērtējums studiju kursos"));
    m_rep.setBeforePrint([this] { return beforePrint(); });
    Design design;
    design.titleTop = 6;
    design.creditsCaption = QStringLiteral("Kredit punkti");
    design.personalCodeCaption = QStringLiteral("Personas kods:");
    design.course = field(QStringLiteral("KURSS"));
    design.credits = field(QStringLiteral("KREDITPUNKTI"));
    design.ects = field(QStringLiteral("ECTS_PUNKTI"));
    design.grade = [](const Context& c) {
        return kv::core::GradeText(IntOf(c, QStringLiteral("ATZIME")), IntOf(c, QStringLiteral("VEIDS")),
                                   kv::core::GradeLatvian);
    };
    m_rep.addCalcField(QStringLiteral("KontrVeids"), [](const Context& c) {
        return kv::core::AssessmentTypeText(IntOf(c, QStringLiteral("VEIDS")));
    });
    // Must run before the code below, which takes the title band, the "shHeader" label and
    // m_summary from it.
    build(design);

    Band& t = *m_rep.titleBandPtr();
    // This line is 5 high and fits into the 6 that titleTop keeps free above the heading.
    t.addExpr([this](const Context&) { return m_orgName; }, {0, 0, 190, 5})
        .setAlignment(Qt::AlignHCenter | Qt::AlignTop).setName(QStringLiteral("shORGNOS"));
    t.label(QStringLiteral("shHeader"))->setExpr([this](const Context&) { return m_header; });

    Band& s = *m_summary;
    s.addExpr([this](const Context&) { return m_signerTitle; }, {8, 9, 50, 5}).setName(QStringLiteral("shDirektotaAmats"));
    s.addExpr([this](const Context&) { return m_signerName; }, {60, 9, 80, 5}).setName(QStringLiteral("shDirFIO"));
    s.addText(QStringLiteral("Students:"), {8, 16, 50, 5});
    s.addField(QStringLiteral("StudVardsUzvards"), {60, 16, 80, 5}).setName(QStringLiteral("StudentsParaksts"));

    // each printed grade also goes to the side file
    m_rep.detailBand()->setAfterPrint([this](const Context& c) {
        // The order of the names is the column order of the side file. ATZIME is taken by its
        // field name, not through GradeText as in the printed grade cell.
        QStringList line;
        for (const char* f : {"STUD_UZVARDS", "STUD_VARDS", "PERS_KODS", "Prieksmets", "KREDITPUNKTI", "ECTS_PUNKTI",
                              "KontrVeids", "ATZIME", "DATUMS", "PasnVardsUzvards"})
            line << SideFileField(c.value(QString::fromLatin1(f)));
        m_lines << line;
    });
}

bool TPrAtzGramTab::beforePrint()
{
    const InstitutionDetails isi = ReadInstitutionDetails();
    m_orgName = isi.orgName;
    // The grade book is signed by the director; any other Veids gives the plan, signed by the
    // methodist.
    if (Veids == 1) {
        m_header = QStringLiteral("Semestra vērtējums studiju kursos");
        m_signerName = isi.directorName;
        m_signerTitle = isi.directorTitle;
    } else {
        m_header = QStringLiteral("Individuālais studiju plāns");
        m_signerName = isi.methodistName;
        m_signerTitle = isi.methodistTitle;
    }
    m_rep.setTitle(m_header);
    loadRows();
    // The form is reused from student to student, so without this the lines of earlier ones would
    // pile up.
    m_lines.clear();
    return true;
}

bool TPrAtzGramTab::WriteSideFile() const
{
    // The qualification is needed: a plain WriteSideFile would find this member, which takes no
    // arguments.
    return kv::affairs::WriteSideFile(sideFileName(), m_lines);
}

void TPrAtzGramTab::afterPreview(PreviewResult result)
{
    // Also without rows: an empty file, never the lines of an earlier student.
    if (result == PreviewResult::NoData)
        m_lines.clear();
    // Any other result writes nothing here.
    if (result == PreviewResult::Closed || result == PreviewResult::NoData)
        WriteSideFile();
}

} // namespace kv::affairs
