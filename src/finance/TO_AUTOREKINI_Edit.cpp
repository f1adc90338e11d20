#include "finance/TO_AUTOREKINI_Edit.h"

#include "core/FinanceRights.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/ui/DateField.h"
#include "finance/DocKindBox.h"
#include "finance/Invoices.h"
#include "finance/Money.h"
#include "core/FeeItemPicker.h"
#include "platform/db/DbError.h"
#include "platform/prompts/Prompts.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::finance {

namespace {
const char* kMonthNames[12] = {"Janvāris", "Februāris", "Marts", "Aprīlis", "Maijs", "Jūnijs",
                               "Jūlijs", "Augusts", "Septembris", "Oktobris", "Novembris", "Decembris"};
}

TO_AUTOREKINI_Edit::TO_AUTOREKINI_Edit(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TO_AUTOREKINI_Edit"));
    setWindowTitle(QStringLiteral("Autorēķina ieraksts"));
    auto* fields = new QGridLayout;
    m_itemButton = new QPushButton(QStringLiteral("Prece"), this);
    m_itemButton->setObjectName(QStringLiteral("btPrece"));
    m_itemName = new QLineEdit(this);
    m_itemName->setObjectName(QStringLiteral("shPrece"));
    m_itemName->setReadOnly(true);
    fields->addWidget(m_itemButton, 0, 0);
    fields->addWidget(m_itemName, 0, 1, 1, 3);
    m_from = new kv::ui::DateField(this);
    m_from->setObjectName(QStringLiteral("DAT_NO"));
    m_to = new kv::ui::DateField(this);
    m_to->setObjectName(QStringLiteral("DAT_LIDZ"));
    m_summa = new QLineEdit(this);
    m_summa->setObjectName(QStringLiteral("SUMMA"));
    fields->addWidget(new QLabel(QStringLiteral("Datums No"), this), 1, 0);
    fields->addWidget(m_from, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("Līdz"), this), 1, 2);
    fields->addWidget(m_to, 1, 3);
    fields->addWidget(new QLabel(QStringLiteral("Summa"), this), 2, 0);
    fields->addWidget(m_summa, 2, 1);
    auto* monthsBox = new QGroupBox(QStringLiteral("Mēneši"), this);
    auto* monthsGrid = new QGridLayout(monthsBox);
    for (int m = 0; m < 12; ++m) {
        m_months[m] = new QCheckBox(QString::fromUtf8(kMonthNames[m]), monthsBox);
        m_months[m]->setObjectName(QStringLiteral("MENESIS_%1").arg(m + 1));
        monthsGrid->addWidget(m_months[m], m % 6, m / 6);
    }
    auto* kindBox = DocKindBox(this, QStringLiteral("Ieraksta veids"), {}, Qt::Vertical, &m_student, &m_accounting);
    auto* buttons = new QHBoxLayout;
    auto* saveButton = new QPushButton(QStringLiteral("Saglabāt"), this);
    saveButton->setObjectName(QStringLiteral("btSave"));
    auto* close = new QPushButton(QStringLiteral("Aizvērt"), this);
    close->setObjectName(QStringLiteral("btClose"));
    buttons->addStretch();
    buttons->addWidget(saveButton);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(monthsBox);
    layout->addWidget(kindBox);
    layout->addLayout(buttons);
    connect(m_itemButton, &QPushButton::clicked, this, &TO_AUTOREKINI_Edit::pickFeeItem);
    connect(saveButton, &QPushButton::clicked, this, [this] {
        if (save())
            accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

void TO_AUTOREKINI_Edit::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    prepare();
    m_itemButton->setFocus();
}

void TO_AUTOREKINI_Edit::prepare()
{
    SavedIsn = 0;
    m_before = PrepareTemplate(kv::core::sessionTransaction(), TemplateIsn, StudentIsn);
    const InvoiceTemplate& t = m_before;
    m_item = t.prece;
    m_itemName->setText(t.prece > 0 ? ReadFeeItem(kv::core::sessionTransaction(), t.prece).name : QString());
    m_from->setDate(t.datNo);
    m_to->setDate(t.datLidz);
    m_summa->setText(t.prece > 0 || t.summa.units != 0 ? TemplateAmountText(t) : QString());
    for (int m = 0; m < 12; ++m)
        m_months[m]->setChecked(t.months[m]);
    (t.kind == AccountingDocs ? m_accounting : m_student)->setChecked(true);
    if (TemplateIsn < 0) // a copy starts as a new template
        m_before = InvoiceTemplate{};
}

void TO_AUTOREKINI_Edit::pickFeeItem()
{
    const int item = kv::core::PickFeeItem(this, m_item);
    if (item > 0)
        chooseFeeItem(item);
}

void TO_AUTOREKINI_Edit::chooseFeeItem(int item)
{
    const FeeItem f = ReadFeeItem(kv::core::sessionTransaction(), item);
    if (f.isn == 0)
        return;
    m_item = f.isn;
    m_itemName->setText(f.name);
    InvoiceTemplate shown;
    shown.summa = f.grossPrice;
    m_summa->setText(TemplateAmountText(shown));
}

bool TO_AUTOREKINI_Edit::save()
{
    const bool isNew = m_before.isn == 0;
    if (!kv::core::HasRight(kv::finance::rights::Invoices, isNew ? kv::core::New : kv::core::Edit)) {
        kv::prompts().message(QStringLiteral("Jums nav tiesību saglabāt automātiskos rēķinus !!!"),
                              kv::Prompts::Icon::Warning, {}, this);
        return false;
    }
    if (!m_from->isEmptyOrValid() || !m_to->isEmptyOrValid()) {
        kv::prompts().message(QStringLiteral("Nepareizs datums !!!"), kv::Prompts::Icon::Warning, {}, this);
        (m_from->isEmptyOrValid() ? m_to : m_from)->setFocus();
        return false;
    }
    InvoiceTemplate after = m_before;
    after.student = isNew ? StudentIsn : m_before.student;
    after.prece = m_item;
    after.datNo = m_from->date();
    after.datLidz = m_to->date();
    // an amount left as it was shown keeps its stored precision
    if (const QString bad = TakeTemplateAmount(after, m_summa->text()); !bad.isEmpty()) {
        kv::prompts().message(bad + QStringLiteral(" !!!"), kv::Prompts::Icon::Warning, {}, this);
        m_summa->setFocus();
        return false;
    }
    for (int m = 0; m < 12; ++m)
        after.months[m] = m_months[m]->isChecked();
    after.kind = m_accounting->isChecked() ? AccountingDocs : StudentDocs;
    TemplateField field = TemplateField::None;
    const QString why = CheckTemplate(after, &field);
    if (!why.isEmpty()) {
        kv::prompts().message(why, kv::Prompts::Icon::Warning, {}, this);
        switch (field) {
        case TemplateField::Item: m_itemButton->setFocus(); break;
        case TemplateField::DateFrom: m_from->setFocus(); break;
        case TemplateField::Amount: m_summa->setFocus(); break;
        case TemplateField::None: break;
        }
        return false;
    }
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        SavedIsn = SaveTemplate(uow.transaction(), m_before, after);
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::prompts().failure(QStringLiteral("Autorēķinu saglabāt neizdevās !!! "), e.serverText(), this);
        return false;
    }
    return true;
}

} // namespace kv::finance
