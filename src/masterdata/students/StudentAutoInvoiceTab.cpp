#include "masterdata/students/StudentAutoInvoiceTab.h"
#include "core/AutoInvoiceTemplates.h"
#include "core/FinanceRights.h"

#include "core/ui/WriteFailure.h"

#include "core/MyProcKeys.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/ui/KeyedGrid.h"
#include "masterdata/students/AutoInvoices.h"
#include "masterdata/students/RegisterStudents.h"
#include "masterdata/students/StudentWidgets.h"
#include "platform/prompts/Prompts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::masterdata {

using kv::ui::AlignRight;
using kv::ui::CellFormat;

StudentAutoInvoiceTab::StudentAutoInvoiceTab(QWidget* parent)
    : QWidget(parent)
    , m_grid(new kv::ui::KeyedGrid(this))
{
    m_grid->setObjectName(QStringLiteral("grdAutoRekini"));
    QList<kv::ui::GridColumn> columns = {
        {QStringLiteral("PRECE"), QStringLiteral("PRECE")},
        {QStringLiteral("Datums No"), QStringLiteral("DAT_NO"), kv::ui::AlignLeft, CellFormat::Date},
        {QStringLiteral("Datums Līdz"), QStringLiteral("DAT_LIDZ"), kv::ui::AlignLeft, CellFormat::Date},
    };
    const QStringList months = {"Janv.", "Febr.", "Mar.", "Apr.", "Maijs", "Jūn.",
                                "Jūl.", "Aug.", "Sept.", "Okt.", "Nov.", "Dec."};
    for (int m = 0; m < 12; ++m)
        columns << kv::ui::GridColumn{months[m], QStringLiteral("SUMMA_%1").arg(m + 1), AlignRight, CellFormat::Fixed2};
    columns << kv::ui::GridColumn{QStringLiteral("Grāmatv."), QStringLiteral("GRAMATV"), kv::ui::AlignCenter};
    m_grid->setColumns(columns);

    auto* row = new QHBoxLayout;
    m_new = AddButton(row, "btNewRek", QStringLiteral("Jauns"), this);
    m_edit = AddButton(row, "btEditRek", QStringLiteral("Labot"), this);
    m_delete = AddButton(row, "btDzestRek", QStringLiteral("Dzēst"), this);
    m_copy = AddButton(row, "btKopet", QStringLiteral("Kopēt"), this);
    row->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid, 1);
    layout->addLayout(row);
    connect(m_new, &QPushButton::clicked, this, [this] { editTemplate(0); });
    connect(m_edit, &QPushButton::clicked, this, [this] {
        if (m_grid->currentKey() > 0)
            editTemplate(m_grid->currentKey());
    });
    connect(m_delete, &QPushButton::clicked, this, &StudentAutoInvoiceTab::deleteTemplate);
    connect(m_copy, &QPushButton::clicked, this, &StudentAutoInvoiceTab::copyTemplates);
}

void StudentAutoInvoiceTab::reload(int studentIsn)
{
    m_student = studentIsn;
    using namespace kv::core;
    // the template editor belongs to tuition finance; without it these stay off
    const bool editor = kv::core::AutoInvoiceTemplates() != nullptr;
    m_new->setEnabled(editor && studentIsn > 0 && HasRight(kv::finance::rights::Invoices, New));
    m_edit->setEnabled(editor && studentIsn > 0 && HasRight(kv::finance::rights::Invoices, Edit));
    m_delete->setEnabled(studentIsn > 0 && HasRight(kv::finance::rights::Invoices, Delete));
    // copying creates templates, so it needs the right to create them
    m_copy->setEnabled(studentIsn > 0 && HasRight(kv::finance::rights::Invoices, New));
    refresh();
}

void StudentAutoInvoiceTab::refresh()
{
    LoadStudentRows(m_grid, AutoInvoiceListSql(), m_student, this, m_grid->currentKey());
}

void StudentAutoInvoiceTab::editTemplate(int templateKey)
{
    auto* editor = kv::core::AutoInvoiceTemplates();
    if (!editor || m_student <= 0)
        return;
    using namespace kv::core;
    if (!HasRight(kv::finance::rights::Invoices, templateKey == 0 ? New : Edit))
        return;
    if (editor->editTemplate(window(), templateKey, m_student))
        refresh();
}

void StudentAutoInvoiceTab::deleteTemplate()
{
    if (!kv::core::HasRight(kv::finance::rights::Invoices, kv::core::Delete))
        return;
    if (kv::prompts().ask(QStringLiteral("Vai tiešām vēlaties dzēst šo autorēķinu ?"), kv::Prompts::Buttons::YesNo, {},
                          kv::Prompts::Icon::Question, this)
        != kv::Prompts::Answer::Yes)
        return;
    const int key = m_grid->currentKey();
    if (key != 0) {
        try {
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            DeleteAutoInvoice(unit.transaction(), key);
            unit.commit();
        } catch (const kv::db::DbError& e) {
            kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Delete, kv::ui::DescribeFailure(e));
        }
    }
    refresh();
}

void StudentAutoInvoiceTab::copyTemplates()
{
    if (m_student <= 0 || !kv::core::HasRight(kv::finance::rights::Invoices, kv::core::New))
        return;
    const StudentSelection chosen = SelectStudents(window());
    const auto keys = kv::core::ParseKeyList(chosen.IsnList);
    if (!keys || keys->isEmpty())
        return;
    try {
        kv::db::UnitOfWork unit(kv::core::sessionConnection());
        CopyAutoInvoices(unit.transaction(), m_student, *keys);
        unit.commit();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e), QStringLiteral("Autorēķinus neizdevās nokopēt !!!"));
    }
}

} // namespace kv::masterdata
