/*
 * Pays a single invoice from a small dialog. InvoiceIsn has to be set before the dialog is shown,
 * because showEvent() calls prepare(), which reads that invoice into the fields; pay() then checks
 * the fields and writes the payment in one unit of work. The outcome is in PaymentIsn, not in the
 * dialog's result: a database error also closes with accept(), but leaves PaymentIsn at 0.
 */
#include "finance/TApmaksatPZ.h"

#include "finance/FinanceWindows.h"

#include "core/MyProcLookups.h"
#include "core/Session.h"
#include "core/ui/DateField.h"
#include "finance/DocKindBox.h"
#include "finance/Payments.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kv::finance {

TApmaksatPZ::TApmaksatPZ(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TApmaksatPZ"));
    setWindowTitle(QStringLiteral("Rēķina apmaksa"));
    auto* form = new QFormLayout;
    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("shSumma"));
    form->addRow(QStringLiteral("Summa :"), m_amount);
    m_date = new kv::ui::DateField(this);
    m_date->setObjectName(QStringLiteral("shApmaksDatums"));
    // Set once, here; prepare() does not touch the date, so a dialog shown a second time keeps the
    // one last entered.
    m_date->setDate(kv::clock::today());
    form->addRow(QStringLiteral("Apmaksas datums :"), m_date);
    m_document = new QLineEdit(this);
    m_document->setObjectName(QStringLiteral("shApmaksDok"));
    form->addRow(QStringLiteral("Apmaksas dokuments :"), m_document);
    auto* typeBox = new QGroupBox(QStringLiteral("Apmaksas veids"), this);
    m_type = new QComboBox(typeBox);
    m_type->setObjectName(QStringLiteral("cmbApmVeids"));
    kv::core::FillPaymentTypeCombo(m_type);
    (new QVBoxLayout(typeBox))->addWidget(m_type);
    form->addRow(typeBox);
    // the kind is the invoice's; shown, not chosen
    auto* kindBox = DocKindBox(this, QStringLiteral("Tips"), QStringLiteral("rdTips"), Qt::Horizontal, &m_student, &m_accounting);
    kindBox->setEnabled(false);
    form->addRow(kindBox);
    auto* pay = new QPushButton(QStringLiteral("A&pmaksāt"), this);
    pay->setObjectName(QStringLiteral("btApmaksat"));
    auto* close = new QPushButton(QStringLiteral("&Aizvērt"), this);
    close->setObjectName(QStringLiteral("BtClose"));
    connect(pay, &QPushButton::clicked, this, &TApmaksatPZ::pay);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(pay);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    // Comes last, since the size hint depends on the finished layouts.
    setFixedSize(sizeHint());
}

void TApmaksatPZ::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous events come from the window system, for example when a minimised window is
    // restored. Filling the fields then would overwrite what the user has typed.
    if (!event->spontaneous())
        prepare();
}

void TApmaksatPZ::prepare()
{
    // Reset first, so that a closed or failed dialog never reports the payment of an earlier
    // showing.
    PaymentIsn = 0;
    const kv::db::RowSet r = kv::db::Query::select(
        kv::core::sessionTransaction(),
        QStringLiteral("SELECT NUMURS, APMAKSVEIDS, STUD_GRAMATV FROM O_PAVOUT_HD WHERE ISN=:ISN"),
        {{QStringLiteral("ISN"), InvoiceIsn}});
    m_document->setText(r.value(0, QStringLiteral("NUMURS")).toString());
    // The stored number is used directly as the position in the list, and pay() sends the position
    // back as the type, so the combo's order must match the stored numbers.
    m_type->setCurrentIndex(r.value(0, QStringLiteral("APMAKSVEIDS")).toInt());
    (NormalKind(r.value(0, QStringLiteral("STUD_GRAMATV")).toInt()) == AccountingDocs ? m_accounting : m_student)
        ->setChecked(true);
    m_amount->setText(FormatAmount(InvoiceOpenAmount(kv::core::sessionTransaction(), InvoiceIsn)));
}

void TApmaksatPZ::pay()
{
    PayOneRequest req;
    req.invoice = InvoiceIsn;
    QString why;
    // below 0 takes money back from the invoice (a refund)
    if (!ReadMoney(m_amount->text(), QStringLiteral("Summa"), true, &req.amount, &why)) {
        kv::prompts().message(why + QStringLiteral(" !!!"), kv::Prompts::Icon::Warning, {}, this);
        m_amount->setFocus();
        return;
    }
    if (!m_date->verify())
        return;
    req.datums = m_date->date();
    req.document = m_document->text();
    // With no type chosen the index is -1, which is sent as 0.
    req.apmaksveids = std::max(0, m_type->currentIndex());
    PayOneResult result;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        result = PayOneInvoice(uow.transaction(), req);
        // On a refusal the unit of work ends without a commit.
        if (result.refusal.isEmpty())
            uow.commit();
    } catch (const kv::db::DbError& e) {
        ReportWriteError(this, QStringLiteral("Apmaksu izdarīt neizdevās !!! "), e);
        accept();
        return;
    }
    if (!result.refusal.isEmpty()) {
        // a refused amount can be typed again; nothing was written
        kv::prompts().message(result.refusal, kv::Prompts::Icon::Warning, {}, this);
        m_amount->setFocus();
        return;
    }
    // Reached only after the commit, so a key here stands for a payment that was really stored.
    PaymentIsn = result.payment;
    accept();
}

} // namespace kv::finance
