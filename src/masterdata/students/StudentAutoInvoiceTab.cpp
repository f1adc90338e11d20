/*
 * Shows a student's automatic-invoice templates, one column per month, and joins three helpers to
 * the StudentCardList base. Adding and changing go to the editor that
 * kv::core::AutoInvoiceTemplates() returns, which may be null; deleting goes to DeleteAutoInvoice
 * in the transaction it is handed. Copying runs here, from the choice of students to the commit of
 * its own unit of work.
 */
#include "masterdata/students/StudentAutoInvoiceTab.h"

#include "core/AutoInvoiceTemplates.h"
#include "core/FinanceRights.h"
#include "core/MyProcKeys.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/ui/KeyedGrid.h"
#include "masterdata/students/AutoInvoices.h"
#include "masterdata/students/RegisterStudents.h"
#include "platform/db/Connection.h"
#include "platform/prompts/Prompts.h"

#include <QAction>

namespace kv::masterdata {

using kv::ui::AlignRight;
using kv::ui::CellFormat;

StudentAutoInvoiceTab::Config StudentAutoInvoiceTab::configuration()
{
    Config c;
    c.caption = QStringLiteral("Automātiskie rēķini");
    c.rightsCode = kv::finance::rights::Invoices;
    c.table = QStringLiteral("O_AUTOREKINI");
    return c;
}

StudentAutoInvoiceTab::StudentAutoInvoiceTab(QWidget* parent)
    : StudentCardList(QStringLiteral("StudentAutoInvoiceTab"), configuration(), parent)
{
    grid()->setObjectName(QStringLiteral("grdAutoRekini"));
    QList<kv::ui::GridColumn> columns = {
        {QStringLiteral("PRECE"), QStringLiteral("PRECE")},
        {QStringLiteral("Datums No"), QStringLiteral("DAT_NO"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Datums Līdz"), QStringLiteral("DAT_LIDZ"), kv::ui::AlignLeft, CellFormat::Date},
    };
    const QStringList months = {"Janv.", "Febr.", "Mar.", "Apr.", "Maijs", "Jūn.",
                                "Jūl.", "Aug.", "Sept.", "Okt.", "Nov.", "Dec."};
    // Heading and column go in step: m = 0 puts "Janv." over SUMMA_1, m = 11 puts "Dec." over
    // SUMMA_12. The list's SQL must therefore return all twelve columns under these names.
    for (int m = 0; m < 12; ++m)
        columns << kv::ui::GridColumn{months[m], QStringLiteral("SUMMA_%1").arg(m + 1), AlignRight, CellFormat::Fixed2};
    columns << kv::ui::GridColumn{QStringLiteral("Grāmatv."), QStringLiteral("GRAMATV"), kv::ui::AlignCenter};
    setColumns(columns);
    // "Kopēt" here copies the templates to other students, not one row
    copyAction()->setVisible(false);
    m_copyTemplates = addToolAction("btKopet", QStringLiteral("Kopēt"),
                                    QStringLiteral("Kopēt visus studenta autorēķinus izvēlētajiem studentiem"));
    connect(m_copyTemplates, &QAction::triggered, this, &StudentAutoInvoiceTab::copyTemplates);
}

QString StudentAutoInvoiceTab::studentSql() const
{
    return AutoInvoiceListSql();
}

void StudentAutoInvoiceTab::actionsUpdated()
{
    // The base call comes first, so that switching actions off below has the last word.
    StudentCardList::actionsUpdated();
    // the template editor belongs to tuition finance; without it these stay off
    if (!kv::core::AutoInvoiceTemplates()) {
        newAction()->setEnabled(false);
        editAction()->setEnabled(false);
    }
    // copying creates templates, so it needs the right to create them
    if (m_copyTemplates)
        m_copyTemplates->setEnabled(student().isn > 0
                                    && kv::core::HasRight(kv::finance::rights::Invoices, kv::core::New));
}

// Returns the key only for a change the editor answered with true: 57 gives 57. A new template
// (editKey 0), a refused change, a missing editor or an unsaved student all give 0.
int StudentAutoInvoiceTab::runEditor(int editKey)
{
    auto* editor = kv::core::AutoInvoiceTemplates();
    if (!editor || student().isn <= 0)
        return 0;
    return editor->editTemplate(window(), editKey, student().isn) && editKey > 0 ? editKey : 0;
}

kv::ui::DeleteRequest StudentAutoInvoiceTab::deleteRequest(int key) const
{
    kv::ui::DeleteRequest d{nullptr, key, {}, false, {}};
    d.question = QStringLiteral("Vai tiešām vēlaties dzēst šo autorēķinu ?");
    // The key is captured by value because the function runs after this method has returned.
    d.remove = [key](kv::db::Transaction& tr) { return DeleteAutoInvoice(tr, key); };
    return d;
}

void StudentAutoInvoiceTab::copyTemplates()
{
    // Same conditions as in actionsUpdated, tested again because this method is public and can be
    // called without the action.
    if (student().isn <= 0 || !kv::core::HasRight(kv::finance::rights::Invoices, kv::core::New))
        return;
    const StudentSelection chosen = SelectStudents(window());
    // A list that does not parse or holds no keys ends the copy before a unit of work is opened.
    const auto keys = kv::core::ParseKeyList(chosen.IsnList);
    if (!keys || keys->isEmpty())
        return;
    try {
        // All chosen students form one unit: commit is reached only when CopyAutoInvoices has
        // returned for the whole list, and a DbError on the way skips it and is reported below.
        kv::db::UnitOfWork unit(kv::core::sessionConnection());
        CopyAutoInvoices(unit.transaction(), student().isn, *keys);
        unit.commit();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e),
                                   QStringLiteral("Autorēķinus neizdevās nokopēt !!!"));
    }
}

} // namespace kv::masterdata
