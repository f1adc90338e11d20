/*
 * Supplies what the study certificates share: the grades query, the introductory paragraph and the
 * building blocks of their layout. CertificateKind selects the variant throughout, and the query
 * and the paragraph must be given the same kind, because some columns are selected for one kind
 * only. The constructor registers a callback that reads the institution's details and the
 * student's grades before printing. The add... helpers only place labels, whose expressions are
 * evaluated later against the current row and m_isi.
 */
#include "affairs/printouts/CertificatePrintout.h"

#include "core/MyProcTexts.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/report/Format.h"

namespace kv::affairs {

using namespace kv::report;

// Assembles the statement in strict order: extra columns before FROM, joins before WHERE, further
// conditions before ORDER BY. The caller binds :ISSTUDENTS.
QString CertificateSql(CertificateKind kind, bool passedOnly)
{
    const bool italian = kind == CertificateKind::AcademicItalian;
    // Governs both the SEMESTRIS column and the N_SEMESTRI join, which have to come and go
    // together, or the statement would name a table it does not join. The Italian certificate goes
    // without the join and relies on O_ATZIMES.ISSEMESTRIS alone.
    const bool bySemesterRow = !italian;
    // the study progress reads the course's credit points, the others the grade's
    const QString credits = kind == CertificateKind::StudyProgress ? QStringLiteral("N_STUDKURSS") : QStringLiteral("O_ATZIMES");
    // %1 picks the language of the programme and course names, %2 the table of the credit points.
    // The result columns keep their names either way, so the layouts need not know which was used.
    QString sql = QStringLiteral(
        "SELECT N_STUDENTS.PERS_KODS, N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, N_STUDENTS.IMATRIK_DAT, "
        "N_STUDENTS.IMATRIK_PAV_DAT, N_STUDENTS.IMATRIK_NR, N_STUDENTS.STUDIJU_VEIDS, N_STUDENTS.STUDIJU_FORMA, "
        "N_STUDPROGR.%1 AS STUDIJU_PROGR, N_STUDPROGR.KODS, N_STUDPROGR.KLASIFNOS, N_STUDPROGR.STUD_ILGUMS, "
        "N_STUDKURSS.%1 AS STUDKURSS, N_PASNIEDZEJS.VARDS AS PASN_VARDS, N_PASNIEDZEJS.UZVARDS AS PASN_UZVARDS, "
        "N_PASNIEDZEJS.AKADEM_AMATS, O_ATZIMES.ATZIME, O_ATZIMES.DATUMS, O_ATZIMES.VEIDS, "
        "%2.KREDITPUNKTI, %2.ECTS_PUNKTI, O_ATZIMES.MAC_GADS, O_ATZIMES.ISSEMESTRIS")
                      .arg(italian ? QStringLiteral("GNOS_IT") : QStringLiteral("GNOS"), credits);
    if (bySemesterRow)
        sql += QStringLiteral(", N_SEMESTRI.SEMESTRIS");
    if (italian)
        sql += QStringLiteral(", N_STUDENTS.EKSMATRIK_DAT, N_STUDENTS.DZIM_DAT, N_STUDKURSS.STUNDAS");
    // The inner joins leave out a grade whose student or course row is missing. The left joins
    // keep one without a programme or teacher, with nulls in those columns.
    sql += QStringLiteral(
        " FROM O_ATZIMES "
        "JOIN N_STUDENTS ON N_STUDENTS.ISN = O_ATZIMES.ISSTUDENTS "
        "JOIN N_STUDKURSS ON N_STUDKURSS.ISN = O_ATZIMES.ISSTUDKURSS "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "LEFT JOIN N_PASNIEDZEJS ON N_PASNIEDZEJS.ISN = O_ATZIMES.ISPASNIEDZEJS ");
    // a grade without a semester row has no place in the semester groups
    if (bySemesterRow)
        sql += QStringLiteral("JOIN N_SEMESTRI ON N_SEMESTRI.ISN = O_ATZIMES.ISSEMESTRIS ");
    sql += QStringLiteral("WHERE O_ATZIMES.ISSTUDENTS = :ISSTUDENTS");
    if (passedOnly)
        sql += PassedGradeSql();
    // The semester comes first in every ordering, so that the grades of one semester stand
    // together for the groups. Within it they go by date, and ISN settles grades of the same day.
    switch (kind) {
    case CertificateKind::CompletedPart:
        sql += QStringLiteral(" ORDER BY O_ATZIMES.ISSEMESTRIS, O_ATZIMES.DATUMS, O_ATZIMES.ISN");
        break;
    case CertificateKind::StudyProgress:
        sql += QStringLiteral(" ORDER BY N_SEMESTRI.SEMESTRIS, O_ATZIMES.DATUMS, O_ATZIMES.ISN");
        break;
    case CertificateKind::AcademicBySemester:
        // SEMESTRIS of 0 or null fails the comparison, so such grades are left out here, whereas
        // the study progress keeps them.
        sql += QStringLiteral(" AND N_SEMESTRI.SEMESTRIS > 0 ORDER BY N_SEMESTRI.SEMESTRIS, O_ATZIMES.DATUMS, O_ATZIMES.ISN");
        break;
    case CertificateKind::AcademicItalian:
        sql += QStringLiteral(" AND O_ATZIMES.ISSEMESTRIS > 0 ORDER BY O_ATZIMES.ISSEMESTRIS, O_ATZIMES.DATUMS, O_ATZIMES.ISN");
        break;
    }
    return sql;
}

// A null or invalid date becomes an empty text.
QString DateText(const QDate& date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

namespace {

// The order's date is not itself the first day of study: 31.08.2020 prints as 01.09.2020, with
// addDays carrying over month and year ends. A missing date gives an empty text.
QString dayAfter(const Context& c, const QString& fieldName)
{
    const QDate d = c.value(fieldName).toDate();
    return d.isValid() ? DateText(d.addDays(1)) : QString();
}

} // namespace

// Needs a row of CertificateSql for the same kind: EKSMATRIK_DAT and DZIM_DAT, for example, are
// selected only for the Italian text. Missing values leave gaps in the sentence but do not stop
// it.
QString CertificateParagraph(CertificateKind kind, const Context& c, const QString& orgName)
{
    const auto t = [&c](const char* name) { return c.text(QString::fromLatin1(name)); };
    if (kind == CertificateKind::AcademicItalian) {
        // still studying: the period runs to today
        const QDate out = c.value(QStringLiteral("EKSMATRIK_DAT")).toDate();
        // A date up to and including 31.12.1899 is treated like a missing one, and the period then
        // ends today.
        const QDate end = out.isValid() && out > QDate(1899, 12, 31) ? out : kv::clock::today();
        return t("VARDS") + u' ' + t("UZVARDS") + QStringLiteral(" (codice personale: ") + t("PERS_KODS")
            + QStringLiteral("), nata il ") + t("DZIM_DAT") + QStringLiteral(" nel periodo di studi dal ")
            + dayAfter(c, QStringLiteral("IMATRIK_PAV_DAT")) + QStringLiteral(" al ") + DateText(end)
            + QStringLiteral(" ha superato gli esami e i test nelle seguenti materie del programma di ")
            + t("STUDIJU_PROGR") + QStringLiteral(" :");
    }
    // From here on the text is Latvian, and the kind changes only single phrases: the name of the
    // admission order, and the present tense for the study progress against the past tense for the
    // others. The starting day is counted from IMATRIK_DAT, while the Italian text counts it from
    // IMATRIK_PAV_DAT.
    const bool academic = kind == CertificateKind::AcademicBySemester;
    QString text = t("VARDS") + u' ' + t("UZVARDS") + QStringLiteral(", personas kods ") + t("PERS_KODS")
        + QStringLiteral(", no ") + dayAfter(c, QStringLiteral("IMATRIK_DAT")) + QStringLiteral(" (")
        + t("IMATRIK_PAV_DAT")
        + (academic ? QStringLiteral(" ieskaitīšanas rīkojums nr.") : QStringLiteral(" imatrikulācijas rīkojums nr."))
        + t("IMATRIK_NR")
        + (kind == CertificateKind::StudyProgress ? QStringLiteral(") studē ") : QStringLiteral(") studēja "))
        + orgName + u' ' + kv::core::StudyModeText(IntOf(c, QStringLiteral("STUDIJU_VEIDS"))) + u' '
        + kv::core::StudyFormText(IntOf(c, QStringLiteral("STUDIJU_FORMA"))) + QStringLiteral(" studiju programmā ")
        + t("STUDIJU_PROGR") + QStringLiteral(" (") + t("KODS") + u')';
    // The ending decides what may follow: a colon leads into the list of grades, while the study
    // progress closes with a full stop. The default serves AcademicBySemester, since the Italian
    // kind has already returned.
    switch (kind) {
    case CertificateKind::CompletedPart:
        return text + QStringLiteral(" Studiju ilgums - ") + t("STUD_ILGUMS")
            + QStringLiteral(" gadi un saņēma sekojošus vērtējumus :");
    case CertificateKind::StudyProgress:
        return text + QStringLiteral(" Studiju ilgums - ") + t("STUD_ILGUMS") + QStringLiteral(" gadi.");
    default:
        return text + QStringLiteral(" un saņēma sekojošus vērtējumus :");
    }
}

QString TeacherFullText(const Context& c)
{
    const QString first = c.text(QStringLiteral("PASN_VARDS"));
    const QString last = c.text(QStringLiteral("PASN_UZVARDS"));
    // The teacher is left-joined, so both names can be missing. Returning early keeps a lone comma
    // off the line.
    if (first.isEmpty() && last.isEmpty())
        return {};
    return first + u' ' + last + QStringLiteral(", ") + c.text(QStringLiteral("AKADEM_AMATS"));
}

CertificatePrintout::CertificatePrintout(CertificateKind kind) : m_kind(kind)
{
    m_rep.addCalcField(QStringLiteral("ShPasniedzejs"), [](const Context& c) { return TeacherFullText(c); });
    // Set before any band is added, because the helpers below take their widths from the page at
    // the moment they are called.
    if (kind == CertificateKind::AcademicBySemester)
        m_rep.setLandscape();
    // Runs at printing, not at construction, so IsStudents and the answer of passedOnly() are
    // taken as they stand then. startRendering() comes last and finds the details and rows already
    // in place.
    m_rep.setBeforePrint([this] {
        m_isi = ReadInstitutionDetails();
        m_rep.setRows(kv::db::Query::select(kv::core::sessionTransaction(), CertificateSql(m_kind, passedOnly()),
                                            {{QStringLiteral("ISSTUDENTS"), IsStudents}}));
        startRendering();
        return true;
    });
}

QString CertificatePrintout::noDataText() const
{
    return m_kind == CertificateKind::StudyProgress ? QStringLiteral("Nav datu atskaitei !!!")
                                                    : QStringLiteral("Nav datu izziņas veidošanai !!!");
}

void CertificatePrintout::addInstitutionLine(Band& band)
{
    // An expression, not a fixed text, because m_isi is filled only just before printing.
    band.addExpr([this](const Context&) { return m_isi.orgName; }, {0, 0, m_rep.page().contentWidth(), 5})
        .setAlignment(Qt::AlignHCenter | Qt::AlignTop).setName(QStringLiteral("ORGNOS"));
}

// keyField decides where a group breaks, but the heading is always worded from ISSEMESTRIS,
// whichever field is the key.
Group& CertificatePrintout::addSemesterGroup(const QString& keyField)
{
    Group& g = m_rep.addGroup(keyField);
    g.header().setHeight(7)
        .addExpr([](const Context& c) { return kv::core::SemesterText(IntOf(c, QStringLiteral("ISSEMESTRIS"))); },
                 {0, 1.5, m_rep.page().contentWidth(), 5})
        .setBold().setName(QStringLiteral("Semestris"));
    return g;
}

void CertificatePrintout::addParagraph(Band& band, const QRectF& rect, double points)
{
    // The paragraph's length varies with the student and the kind, so the given rectangle is only
    // the starting height and the label stretches.
    band.addExpr([this](const Context& c) { return CertificateParagraph(m_kind, c, m_isi.orgName); }, rect)
        .setFontSize(points).setAutoStretch().setName(QStringLiteral("shTeksts"));
}

void CertificatePrintout::addCaptions(Band& header, const QList<Column>& columns)
{
    // The captions go into a child band of their own, 9 high, so they do not overlap the labels
    // placed in the header itself.
    AddColumnCaptions(header.addChild(9), columns, 9, 9);
}

void CertificatePrintout::addSigner(Band& band, double y, Expr title, Expr name)
{
    // The title spans 0 to 80 and the name 100 to 190, on the same line y. Both are expressions,
    // so they can use details read just before printing.
    band.addExpr(std::move(title), {0, y, 80, 5}).setName(QStringLiteral("shDirektors"));
    band.addExpr(std::move(name), {100, y, 90, 5}).setName(QStringLiteral("shDirFIO"));
}

} // namespace kv::affairs
