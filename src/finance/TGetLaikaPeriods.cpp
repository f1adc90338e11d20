/*
 * Asks for a date range and an invoice kind and hands them back through from(), to() and kind()
 * once the dialog is accepted. SharedPeriodDialog gives every caller the same instance, so the
 * choices made in one showing are still there in the next unless the caller sets them again.
 */
#include "finance/TGetLaikaPeriods.h"

#include "core/MyProcDates.h"
#include "core/ui/DateField.h"
#include "platform/clock/Clock.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::finance {

TGetLaikaPeriods::TGetLaikaPeriods(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("TGetLaikaPeriods"));
    setWindowTitle(QStringLiteral("Laika periods"));
    auto make = [this](const char* name) {
        auto* d = new kv::ui::DateField(this);
        d->setObjectName(QString::fromLatin1(name));
        return d;
    };
    DatumsNo = make("DatumsNo");
    DatumsLidz = make("DatumsLidz");
    auto* dates = new QHBoxLayout;
    auto* label = new QLabel(QStringLiteral("Datums"), this);
    label->setObjectName(QStringLiteral("Label1"));
    dates->addWidget(label);
    dates->addWidget(DatumsNo);
    dates->addWidget(DatumsLidz);
    auto* box = new QGroupBox(QStringLiteral("Rēķinu/Apmaksu tips"), this);
    box->setObjectName(QStringLiteral("rdTips"));
    m_kind = new QButtonGroup(this);
    auto* kb = new QHBoxLayout(box);
    int id = 0;
    // The ids follow the order of the texts, 0 and then 1, and kind() returns them unchanged.
    for (const QString& text : {QStringLiteral("Studentam"), QStringLiteral("Grāmatvedībai")}) {
        auto* r = new QRadioButton(text, box);
        m_kind->addButton(r, id++);
        kb->addWidget(r);
    }
    m_kind->button(0)->setChecked(true);
    auto* ok = new QPushButton(QStringLiteral("Veidot"), this);
    ok->setObjectName(QStringLiteral("btClose"));
    ok->setDefault(true);
    // Dates that fail the check keep the dialog open, so an accepted dialog has passed it.
    connect(ok, &QPushButton::clicked, this, [this] {
        if (kv::ui::VerifyDates({DatumsNo, DatumsLidz}))
            accept();
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(box);
    layout->addWidget(ok, 0, Qt::AlignRight);
    SetDefaultPeriod();
    // Comes last because the size hint depends on all the widgets laid out above.
    setFixedSize(sizeHint());
}

QDate TGetLaikaPeriods::from() const
{
    return DatumsNo->date();
}

QDate TGetLaikaPeriods::to() const
{
    return DatumsLidz->date();
}

int TGetLaikaPeriods::kind() const
{
    return m_kind->checkedId();
}

void TGetLaikaPeriods::setKind(int kind)
{
    // Any kind other than 0 selects the second button, so 1 and 5 have the same effect.
    if (auto* b = m_kind->button(kind == 0 ? 0 : 1))
        b->setChecked(true);
}

void TGetLaikaPeriods::SetDefaultPeriod()
{
    DatumsNo->setDate(QDate(2008, 1, 1));
    DatumsLidz->setDate(QDate(kv::core::YearOfDate(kv::clock::today()), 12, 31));
}

TGetLaikaPeriods* SharedPeriodDialog(QWidget* owner)
{
    // The pointer clears itself when the owner destroys the dialog, and the next call makes a new
    // one. While the dialog lives, the owner passed in by later callers is ignored.
    static QPointer<TGetLaikaPeriods> shared;
    if (!shared)
        shared = new TGetLaikaPeriods(owner);
    return shared;
}

} // namespace kv::finance
