/*
 * Lets the user pick another invoice for the payment in PaymentIsn and moves the payment there.
 * fill() loads the candidates when the dialog is shown and keeps each one's key as item data;
 * change() reads that key back and passes it to RelinkPayment. PaymentIsn has to be set before
 * showing, because the list is built from it.
 */
#include "finance/TMainaIsPavadz.h"

#include "finance/FinanceWindows.h"

#include "core/Session.h"
#include "finance/Payments.h"
#include "platform/prompts/Prompts.h"
#include "core/ValueItems.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace kv::finance {

TMainaIsPavadz::TMainaIsPavadz(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TMainaIsPavadz"));
    setWindowTitle(QStringLiteral("Mainīt pavadzīmes piesaisti"));
    m_list = new QComboBox(this);
    m_list->setObjectName(QStringLiteral("cmbPavSaraksts"));
    m_list->setMinimumWidth(420);
    auto* change = new QPushButton(QStringLiteral("Mainīt"), this);
    change->setObjectName(QStringLiteral("BitBtn1"));
    auto* close = new QPushButton(QStringLiteral("Aizvērt"), this);
    close->setObjectName(QStringLiteral("BitBtn2"));
    connect(change, &QPushButton::clicked, this, &TMainaIsPavadz::change);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(change);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);
    // Measured last, since the size hint counts only what the layout already holds.
    setFixedSize(sizeHint());
}

void TMainaIsPavadz::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as restoring a minimised window;
    // refilling then would lose the user's selection.
    if (!event->spontaneous())
        fill();
}

void TMainaIsPavadz::fill()
{
    m_list->clear();
    for (const RelinkTarget& t : RelinkTargets(kv::core::sessionTransaction(), PaymentIsn))
        kv::core::AddValueItem(m_list, t.text(), t.isn);
    if (m_list->count() > 0)
        m_list->setCurrentIndex(0);
}

void TMainaIsPavadz::change()
{
    // An empty list has index -1 and yields key 0.
    const int target = m_list->currentIndex() >= 0 ? m_list->currentData().toInt() : 0;
    QString refusal;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        refusal = RelinkPayment(uow.transaction(), PaymentIsn, target);
        // An empty refusal means success. Otherwise the block ends without a commit, and the
        // message appears only after the unit of work has gone out of scope.
        if (refusal.isEmpty())
            uow.commit();
    } catch (const kv::db::DbError& e) {
        ReportWriteError(this, QStringLiteral("Piesaisti mainīt neizdevās !!! "), e);
        return;
    }
    if (!refusal.isEmpty())
        kv::prompts().message(refusal, kv::Prompts::Icon::Warning, {}, this);
}

} // namespace kv::finance
