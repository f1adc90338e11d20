/*
 * Lays out the printed order once and fills it afresh for every rendering. The constructor builds
 * the bands, and their expressions read member fields only when the report is rendered.
 * beforePrint runs ahead of that and loads those fields, the student rows and the position of the
 * heading. IsPavele therefore has to be set before printing starts, and anything that depends on
 * the order must be read through an expression, not copied while the bands are built. The heading
 * and closing texts come from m_header and its neighbours, the detail rows from
 * OrderPrintoutLinesSql.
 */
#include "affairs/TPrRikojumi.h"

#include "affairs/OrderRules.h"
#include "affairs/OrderStore.h"
#include "core/LiveRows.h"
#include "core/MyProcDates.h"
#include "core/Session.h"
#include "platform/db/Query.h"

namespace kv::affairs {

using namespace kv::report;
using kv::db::Query;

namespace {
// Height of the heading block in millimetres with no top offset. The lowest label, the wording,
// starts at 25 and is 5 high, so it ends at 30 and 2 remain below it.
constexpr double kHeadHeight = 32;
}

QString OrderPrintoutLinesSql()
{
    // A student without a programme stays on the list because N_STUDPROGR is left-joined, and INOS
    // is then null. Students with equal names are ordered by the line's ISN, so that repeated
    // printouts number them alike. LINE_ISN is there for the isLine test, which tells a real row
    // from the empty one.
    return QStringLiteral(
        "SELECT O_PAVELE_DT.ISN AS LINE_ISN, N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.PERS_KODS, N_STUDPROGR.INOS, "
        "O_PAVELE_DT.KURSS, O_PAVELE_DT.GRUPA "
        "FROM O_PAVELE_DT JOIN N_STUDENTS ON N_STUDENTS.ISN = O_PAVELE_DT.ISSTUDENTS "
        "LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR "
        "WHERE O_PAVELE_DT.ISPAVELE_HD = :ISPAVELE AND %1 "
        "ORDER BY N_STUDENTS.UZVARDS COLLATE WIN1257_LV, N_STUDENTS.VARDS COLLATE WIN1257_LV, O_PAVELE_DT.ISN")
        .arg(kv::core::LiveSql(QStringLiteral("O_PAVELE_DT")));
}

TPrRikojumi::TPrRikojumi()
{
    m_rep.setTitle(QStringLiteral("Rīkojums"));
    m_rep.setPrintIfEmpty(true);
    m_rep.setBeforePrint([this] { return beforePrint(); });
    // with no students the report prints one empty row: it shows nothing
    const auto isLine = [](const Context& c) { return c.value(QStringLiteral("LINE_ISN")).isValid(); };
    m_rep.addCalcField(QStringLiteral("ShProgrKurssGrupa"), [isLine](const Context& c) {
        if (!isLine(c))
            return QString();
        // INOS "ABC", course 2 and group "1" give "ABC 2-1". The result is cut to its first 30
        // characters.
        return (c.text(QStringLiteral("INOS")) + u' ' + c.text(QStringLiteral("KURSS")) + u'-'
                + c.text(QStringLiteral("GRUPA")))
            .left(30);
    });
    m_rep.addCalcField(QStringLiteral("ShFIO"), [isLine](const Context& c) {
        if (!isLine(c))
            return QString();
        return c.text(QStringLiteral("VARDS")) + u' ' + c.text(QStringLiteral("UZVARDS"));
    });

    const double w = m_rep.page().contentWidth();
    // Reads a header column at rendering, since m_header is still empty while the constructor
    // runs. Only the pointer is captured, so pass string literals, which outlive the report.
    const auto hv = [this](const char* column) {
        return [this, column](const Context&) { return m_header.value(QString::fromLatin1(column)).toString(); };
    };

    // The heading block prints once, below the settings' top offset, which
    // is only known at rendering: the labels move down by it then.
    Band& head = m_rep.titleBand().setHeight(kHeadHeight);
    // Remembers a heading label with its rectangle at offset zero. Each label of the title band
    // has to go through here, otherwise it stays in place while the others move down. The
    // rectangle is taken at this call, so set it before, not in the setters chained afterwards.
    const auto placed = [this](Label& l) -> Label& {
        m_headLabels << qMakePair(&l, l.rect());
        return l;
    };
    // Decided at rendering from the signing date just read, so the same object can print a draft
    // first and the signed order later.
    placed(head.addExpr([this](const Context&) {
            return PrintsAsSignedOrder(m_header.value(QStringLiteral("DATUMS_PARAKSTS")))
                ? QStringLiteral("Rīkojums") : QStringLiteral("Rīkojuma projekts");
        }, {0, 0, w, 6})
        .setFontSize(12).setBold().setAlignment(Qt::AlignHCenter).setName(QStringLiteral("Virsraksts")));
    placed(head.addText(QStringLiteral("Rīgā"), {0, 7, w, 5})).setFontSize(10).setAlignment(Qt::AlignHCenter);
    placed(head.addExpr([this](const Context&) {
            const QDate d = m_header.value(QStringLiteral("DATUMS")).toDate();
            return d.isValid() ? kv::core::DateLvText(d) : QString();
        }, {0, 13, w / 2, 5})
        .setFontSize(10).setName(QStringLiteral("DATUMS")));
    placed(head.addExpr([this](const Context&) { return QStringLiteral("Nr.") + m_header.value(QStringLiteral("NUMURS")).toString(); },
                 {w / 2, 13, w / 2, 5})
        .setFontSize(10).setAlignment(Qt::AlignRight).setName(QStringLiteral("NUMURS")));
    placed(head.addExpr(hv("PAVELE_NOS"), {0, 19, w, 5}).setFontSize(10).setBold().setWordWrap()
        .setName(QStringLiteral("PAVELES_VEIDS")));
    placed(head.addExpr(hv("FORMULEJUMS"), {0, 25, w, 5}).setFontSize(10).setAutoStretch().setMultiLine()
        .setName(QStringLiteral("FORMULEJUMS")));
    // Caption, left edge and width of each column. The detail band below repeats these edges and
    // widths by hand, so a change here has to be made there too. The last column takes whatever
    // the page leaves after 110.
    const QList<Column> columns = {
        {QStringLiteral("Nr. p.k."), 0, 16},
        {QStringLiteral("Studiju programma, kurss, grupa"), 16, 60},
        {QStringLiteral("Personas kods"), 76, 34},
        {QStringLiteral("Vārds, uzvārds"), 110, w - 110},
    };
    AddColumnCaptions(m_rep.columnHeader().setHeight(7), columns, 7, 10);

    Band& d = m_rep.detail().setHeight(5.5);
    // the running number starts at 1 with every rendering; empty rows
    // (an order without students) take none
    d.addExpr([this, isLine](const Context& c) {
            // Evaluating this cell is what advances the counter, so m_nr must not be advanced by
            // another expression.
            return isLine(c) ? QString::number(m_nr++) : QString();
        }, {0, 0.5, 16, 4.5})
        .setFontSize(10).setName(QStringLiteral("Nr"));
    d.addField(QStringLiteral("ShProgrKurssGrupa"), {16, 0.5, 60, 4.5}).setFontSize(10)
        .setName(QStringLiteral("ShProgrKurssGrupa"));
    d.addField(QStringLiteral("PERS_KODS"), {76, 0.5, 34, 4.5}).setFontSize(10).setName(QStringLiteral("PERS_KODS"));
    d.addField(QStringLiteral("ShFIO"), {110, 0.5, w - 110, 4.5}).setFontSize(10).setName(QStringLiteral("ShFIO"));

    Band& s = m_rep.summary().setHeight(40);
    s.addExpr(hv("PAMATOJUMS"), {0, 4, w, 5}).setFontSize(10).setAutoStretch().setMultiLine().setName(QStringLiteral("PAMATOJUMS"));
    // An empty title in the institution's row, or no such row at all, falls back to the fixed
    // caption.
    s.addExpr([this](const Context&) {
            return m_directorTitle.isEmpty() ? QStringLiteral("Direktore :") : m_directorTitle;
        }, {0, 16, 60, 5})
        .setFontSize(10).setName(QStringLiteral("DIREKTAMATS"));
    s.addExpr([this](const Context&) { return m_directorName; }, {100, 16, w - 100, 5})
        .setFontSize(10).setName(QStringLiteral("DIREKT_FIO"));
    s.addText(QStringLiteral("Sagatavoja :"), {0, 28, 24, 4.5}).setFontSize(10);
    s.addExpr([this](const Context&) { return m_preparer; }, {24, 28, 100, 4.5}).setFontSize(10)
        .setName(QStringLiteral("shSagatavoja"));
    s.addText(QStringLiteral("Tel:"), {0, 33, 24, 4.5}).setFontSize(10);
    s.addExpr([this](const Context&) { return m_phone; }, {24, 33, 100, 4.5}).setFontSize(10)
        .setName(QStringLiteral("shTelefons"));
}

// Loads everything the expressions read. The header has to be read before the query for the
// preparer, which takes ISUSER_NEW from it. It returns true even when there are no students, so
// that the order still prints.
bool TPrRikojumi::beforePrint()
{
    auto& tr = kv::core::sessionTransaction();
    // Only the row with the lowest ISN counts. Without one, the offset is 0 and the director's
    // name and title are empty.
    const kv::db::RowSet isi = Query::select(tr,
        QStringLiteral("SELECT FIRST 1 DIREKT_FIO, PAVELETOPOFFSET, DIREKTAMATS FROM N_ISI ORDER BY ISN"));
    const int offsetPx = isi.isEmpty() ? 0 : isi.value(0, QStringLiteral("PAVELETOPOFFSET")).toInt();
    // An offset of 48 pixels gives 48 * 25.4 / 96 = 12.7 mm: the title band becomes 44.7 high and
    // the date label moves from 13 to 25.7. A negative setting counts as 0.
    const double offset = std::max(0, offsetPx) * 25.4 / 96.0; // screen pixels of 1/96 inch
    m_rep.titleBand().setHeight(kHeadHeight + offset);
    // Moves from the remembered rectangle, not from the label's present one, so a second rendering
    // does not add the offset again.
    for (const auto& [label, rect] : m_headLabels)
        label->setRect(rect.translated(0, offset));
    m_directorName = isi.isEmpty() ? QString() : isi.value(0, QStringLiteral("DIREKT_FIO")).toString();
    m_directorTitle = isi.isEmpty() ? QString() : isi.value(0, QStringLiteral("DIREKTAMATS")).toString();

    m_header = ReadOrderHeader(tr, IsPavele);
    m_rep.setRows(Query::select(tr, OrderPrintoutLinesSql(), {{QStringLiteral("ISPAVELE"), IsPavele}}));

    // who made the order: the teacher linked to that user, else the student
    const kv::db::RowSet who = Query::select(tr,
        QStringLiteral("SELECT 1 AS SRC, N_PASNIEDZEJS.VARDS, N_PASNIEDZEJS.UZVARDS, N_PASNIEDZEJS.TELEFONS "
                       "FROM N_USER JOIN N_PASNIEDZEJS ON N_PASNIEDZEJS.ISN = N_USER.ISPASNIEDZEJS "
                       "WHERE N_USER.ISN = :ISN AND N_USER.ISPASNIEDZEJS <> 1 "
                       "UNION ALL "
                       "SELECT 2 AS SRC, N_STUDENTS.VARDS, N_STUDENTS.UZVARDS, N_STUDENTS.TELEFONS "
                       "FROM N_USER JOIN N_STUDENTS ON N_STUDENTS.ISN = N_USER.ISSTUDENTS "
                       "WHERE N_USER.ISN = :ISN AND N_USER.ISSTUDENTS <> 1 ORDER BY 1"),
        {{QStringLiteral("ISN"), m_header.value(QStringLiteral("ISUSER_NEW")).toInt()}});
    // A user linked to both a teacher and a student yields two rows. SRC sorts the teacher first
    // and only row 0 is read. A link holding 1 is passed over in both halves of the query, as if
    // there were none.
    m_preparer = who.isEmpty() ? QStringLiteral(" ")
                               : who.value(0, QStringLiteral("VARDS")).toString() + u' '
                                     + who.value(0, QStringLiteral("UZVARDS")).toString();
    m_phone = who.isEmpty() ? QString() : who.value(0, QStringLiteral("TELEFONS")).toString();
    // Without this reset, a second rendering of an order with 12 students would begin its
    // numbering at 13.
    m_nr = 1;
    return true;
}

QString TPrRikojumi::noDataText() const
{
    return QStringLiteral("Rīkojums nav atrasts !!!");
}

} // namespace kv::affairs
