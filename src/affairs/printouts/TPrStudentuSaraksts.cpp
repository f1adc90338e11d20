/*
 * Prints a landscape list of students and writes the printed rows to a workbook as it goes. The
 * constructor sets the bands and hooks up once. For each rendering beforePrint() loads the rows,
 * makes a fresh status matcher and opens the workbook; the filter then decides on each row, and
 * the detail band's after-print hook hands it to writeRow(). CloseWorkbook() finishes the file,
 * called after the preview or by the next rendering. A write error does not stop the printing: the
 * first one is held in m_xlsError and told at the close.
 */
#include "affairs/printouts/TPrStudentuSaraksts.h"

#include "core/StudentListSql.h"
#include "core/MyProcLookups.h"
#include "core/Session.h"
#include "documents/TExcelExport.h"
#include "platform/prompts/Prompts.h"

namespace kv::affairs {

using namespace kv::report;
using kv::documents::TExcelExport;

namespace {

// Workbook columns and the fields they take, in order.
const QList<QPair<QString, QString>>& workbookColumns()
{
    // The first text of a pair is both the workbook's heading and the key by which writeRow() sets
    // the value, so headings must differ from each other.
    static const QList<QPair<QString, QString>> columns = {
        {QStringLiteral("UZVĀRDS"), QStringLiteral("UZVARDS")},
        {QStringLiteral("VĀRDS"), QStringLiteral("VARDS")},
        {QStringLiteral("Personas kods"), QStringLiteral("PERS_KODS")},
        {QStringLiteral("Studiju programma"), QStringLiteral("INOS")},
        {QStringLiteral("Kurss"), QStringLiteral("KURSS")},
        {QStringLiteral("Grupa"), QStringLiteral("GRUPA")},
        {QStringLiteral("Telefons"), QStringLiteral("TELEFONS")},
        {QStringLiteral("E_mail"), QStringLiteral("E_MAIL")},
    };
    return columns;
}

} // namespace

TPrStudentuSaraksts::TPrStudentuSaraksts()
{
    m_rep.setTitle(QStringLiteral("Studentu saraksts"));
    m_rep.setLandscape();
    m_rep.setBeforePrint([this] { return beforePrint(); });
    // The matcher is made in beforePrint(), and until then no row passes. StatusIndex goes both to
    // the row query and to this test, so it must not change during a rendering.
    m_rep.setFilter([this](const Context& c) {
        return m_status && m_status->matches(IntOf(c, QStringLiteral("ISN")), StatusIndex);
    });
    m_rep.addCalcField(QStringLiteral("ShFIO"), [](const Context& c) {
        return c.text(QStringLiteral("UZVARDS")) + u' ' + c.text(QStringLiteral("VARDS"));
    });
    m_rep.addCount(QStringLiteral("Nr"));

    const double w = m_rep.page().contentWidth();
    Band& h = m_rep.pageHeader().setHeight(10);
    h.addExpr([this](const Context&) { return m_orgName; }, {0, 0, 190, 5}).setName(QStringLiteral("ORGNOS"));
    h.addPrintTime({w - 70, 0, 70, 4}, QStringLiteral("Drukāts : ")).setFontSize(8).setAlignment(Qt::AlignRight)
        .setName(QStringLiteral("Drukats"));
    h.addPageNumber({w - 70, 4, 70, 4}, QStringLiteral("Lappuse : %1")).setFontSize(8).setAlignment(Qt::AlignRight)
        .setName(QStringLiteral("Lappuse"));

    m_rep.titleBand().setHeight(9).addText(QStringLiteral("Studentu saraksts"), {0, 1, w, 6}).setBold().setFontSize(12)
        .setAlignment(Qt::AlignHCenter);

    // Left edge and width of each column; each starts where the one before ends (12 + 60 = 72, 72
    // + 28 = 100), and the last ends at 214 + 63 = 277. A changed width moves every column to its
    // right.
    const QList<Column> columns = {
        {QStringLiteral("Nr.P. K."), 0, 12},       {QStringLiteral("Uzvārds, Vārds"), 12, 60},
        {QStringLiteral("Personas kods"), 72, 28}, {QStringLiteral("Studiju programma"), 100, 45},
        {QStringLiteral("Kurss"), 145, 14},        {QStringLiteral("Grupa"), 159, 20},
        {QStringLiteral("Telefons"), 179, 35},     {QStringLiteral("e-mail"), 214, 63},
    };
    AddColumnCaptions(m_rep.columnHeader().setHeight(6), columns, 6, 9);

    Band& d = m_rep.detail().setHeight(5);
    // Same order and count as the columns above, because the loop takes both by one index.
    const QStringList fields = {QStringLiteral("Nr"), QStringLiteral("ShFIO"), QStringLiteral("PERS_KODS"),
                                QStringLiteral("INOS"), QStringLiteral("KURSS"), QStringLiteral("GRUPA"),
                                QStringLiteral("TELEFONS"), QStringLiteral("E_MAIL")};
    for (int i = 0; i < fields.size(); ++i) {
        // The row number is a running count and not a field of the row, so it is read as an
        // aggregate.
        const Expr value = i == 0 ? aggregate(QStringLiteral("Nr")) : field(fields[i]);
        // One unit less than the column keeps neighbours apart: the name cell runs from 12 to 71
        // and the next starts at 72.
        Label& cell = d.addExpr(value, {columns[i].left, 0.5, columns[i].width - 1, 4}).setFontSize(9).setName(fields[i]);
        // a long name or programme takes more lines and the row grows; the
        // other cells are cut at their column
        if (fields[i] == QLatin1String("ShFIO") || fields[i] == QLatin1String("INOS"))
            cell.setAutoStretch();
    }
    // only a row really printed goes to the workbook
    d.setAfterPrint([this](const Context& c) { writeRow(c); });
}

// Defined here because the header only declares TExcelExport, and destroying the unique_ptr needs
// the whole type.
TPrStudentuSaraksts::~TPrStudentuSaraksts() = default;

QString TPrStudentuSaraksts::noDataText() const
{
    return QStringLiteral("Nav neviena studenta, kas atbilst saraksta atlasei !!!");
}

bool TPrStudentuSaraksts::beforePrint()
{
    m_orgName = kv::core::InstitutionName(kv::core::sessionTransaction());
    m_status = std::make_unique<kv::core::StudentStatusMatcher>();
    m_rep.setRows(kv::core::StudentListRows(kv::core::sessionTransaction(), {FilterIsnList, StatusIndex, SortOrder}));
    // a new workbook for every rendering; the one before is finished first
    CloseWorkbook();
    // the list holds personal codes
    m_xls = std::make_unique<TExcelExport>(workbookName());
    // An unwritable file is only noted: writeRow() then skips its work and the list still prints.
    m_xlsError = m_xls->CannotWrite() ? m_xls->ErrorText() : QString();
    for (const auto& column : workbookColumns())
        m_xls->AddColumn(column.first, TExcelExport::ftString);
    return true;
}

void TPrStudentuSaraksts::writeRow(const Context& c)
{
    // Stops at the first error, so a later one does not replace the reason that is told.
    if (!m_xls || !m_xlsError.isEmpty())
        return;
    for (const auto& column : workbookColumns())
        m_xls->SetValue(column.first, c.text(column.second));
    if (!m_xls->WriteRow())
        m_xlsError = m_xls->ErrorText();
}

bool TPrStudentuSaraksts::CloseWorkbook()
{
    if (!m_xls)
        return true;
    // Closed even after a failed row; the earlier error still comes first in the message.
    const bool closed = m_xls->Close();
    const QString error = !m_xlsError.isEmpty() ? m_xlsError : (closed ? QString() : m_xls->ErrorText());
    // The reason was copied above because it belongs to the writer. The state is cleared before
    // the box opens, so a further call finds no workbook and tells nothing twice.
    m_xls.reset();
    m_xlsError.clear();
    if (error.isEmpty())
        return true;
    // the writer's reason names the file and what the system said
    kv::prompts().failure(QStringLiteral("Darbgrāmatu \"%1\" neizdevās ierakstīt !!!\n").arg(workbookName()) + error);
    return false;
}

void TPrStudentuSaraksts::afterPreview(PreviewResult result)
{
    // The file is finished however the preview ended. The result needs no look, as a failure has
    // already been told.
    CloseWorkbook();
}

} // namespace kv::affairs
