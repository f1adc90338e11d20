/*
 * Builds the college report window and keeps its student table in step with the chosen period and
 * financing. An entered date or a switch of financing reruns the list query. The report button
 * first checks the dates, then copies the same period and financing into the print-out object and
 * opens its preview. The table and the print-out run their own queries, so the window's fields are
 * the one state they share.
 */
#include "statereports/TKoledza2.h"

#include "core/Session.h"
#include "core/ui/DateField.h"
#include "platform/clock/Clock.h"
#include "platform/prompts/Prompts.h"
#include "statereports/Koledza2.h"
#include "statereports/StateReportRights.h"
#include "statereports/TPrKoledza2.h"
#include "platform/report/Preview.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::statereports {

TKoledza2::TKoledza2(QWidget* owner)
    : AdminWindow(QString::fromLatin1(rights::Koledza2), owner), m_printout(std::make_unique<TPrKoledza2>())
{
    setWindowFlag(Qt::Window);
    setWindowTitle(QStringLiteral("Koledža 2 atskaite"));
    setObjectName(QStringLiteral("TKoledza2"));
    auto* top = new QVBoxLayout(this);
    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("Laika periods"), this));
    const QDate today = kv::clock::today();
    dtDatNo = new kv::ui::DateField(this);
    dtDatLidz = new kv::ui::DateField(this);
    // The period starts as the whole current month: on 15.02.2024 the fields show 01.02.2024 and
    // 29.02.2024, since daysInMonth() knows leap years.
    dtDatNo->setDate(QDate(today.year(), today.month(), 1));
    dtDatLidz->setDate(QDate(today.year(), today.month(), today.daysInMonth()));
    period->addWidget(dtDatNo);
    period->addWidget(dtDatLidz);
    dtDatNo->setObjectName(QStringLiteral("dtDatNo"));
    dtDatLidz->setObjectName(QStringLiteral("dtDatLidz"));
    period->addStretch();
    top->addLayout(period);

    auto* box = new QGroupBox(QStringLiteral("Finansējums"), this);
    auto* boxLayout = new QHBoxLayout(box);
    rbBudzets = new QRadioButton(QStringLiteral("Valsts budžeta"), box);
    rbMaksa = new QRadioButton(QStringLiteral("Par maksu"), box);
    rbBudzets->setChecked(true);
    boxLayout->addWidget(rbBudzets);
    boxLayout->addWidget(rbMaksa);
    top->addWidget(box);

    top->addWidget(new QLabel(QStringLiteral("Studentu saraksts, kas ietilpst atskaitē  :"), this));
    grid = new QTableWidget(this);
    grid->setObjectName(QStringLiteral("grid"));
    grid->setColumnCount(8);
    grid->setHorizontalHeaderLabels({QStringLiteral("Kurss"), QStringLiteral("Grupa"), QStringLiteral("Stud.ilgums"),
                                     QStringLiteral("Studiju programma"), QStringLiteral("Uzvārds"),
                                     QStringLiteral("Vārds"), QStringLiteral("Imatrikul. pav.datums"),
                                     QStringLiteral("Imatrikul.pavēles numurs")});
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    top->addWidget(grid, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btAtskaite = new QPushButton(QStringLiteral("Atskaite"), this);
    btClose = new QPushButton(QStringLiteral("Aizvērt"), this);
    buttons->addWidget(btAtskaite);
    buttons->addWidget(btClose);
    top->addLayout(buttons);
    resize(820, 520);

    // Connected after the fields have their first dates, so filling them above starts no list
    // query.
    connect(dtDatNo, &kv::ui::DateField::dateEntered, this, [this] { RefreshStudentList(); });
    connect(dtDatLidz, &kv::ui::DateField::dateEntered, this, [this] { RefreshStudentList(); });
    // One button of the pair is enough. Both sit in the same group box and exclude each other, so
    // a click on rbMaksa toggles rbBudzets too; connecting both would read the list twice for one
    // switch.
    connect(rbBudzets, &QRadioButton::toggled, this, [this] { RefreshStudentList(); });
    connect(btAtskaite, &QPushButton::clicked, this, [this] { btAtskaiteClick(); });
    connect(btClose, &QPushButton::clicked, this, &QWidget::hide);
}

// Defined here, where TPrKoledza2 is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
TKoledza2::~TKoledza2() = default;

int TKoledza2::financing() const
{
    // 1 stands for paid studies, 0 for the state budget. The list query and the print-out both
    // take this value, so they count by the same financing.
    return rbMaksa->isChecked() ? 1 : 0;
}

void TKoledza2::shown()
{
    RefreshStudentList();
}

void TKoledza2::RefreshStudentList()
{
    // A change made while the window is hidden runs no query; shown() calls this again.
    if (!isVisible())
        return;
    // a period end that is no date is the field's to refuse, on Enter or "Atskaite"
    if (!dtDatNo->date().isValid() || !dtDatLidz->date().isValid())
        return;
    const QList<Koledza2Student> rows =
        Koledza2Students(kv::core::sessionTransaction(), {dtDatNo->date(), dtDatLidz->date(), financing()});
    // A shorter list drops the surplus rows here. In the rows that stay, setItem() deletes the old
    // item, as the table owns its items.
    grid->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const Koledza2Student& s = rows[i];
        // The order must match the header labels set in the constructor. A course that is null
        // gives a blank cell, not 0.
        const QStringList cells = {s.course.isNull() ? QString() : QString::number(s.course.toInt()),
                                   s.group.toString(), s.length, s.programme, s.surname, s.name,
                                   s.orderDate.toString(QStringLiteral("dd.MM.yyyy")), s.orderNumber};
        for (int c = 0; c < cells.size(); ++c)
            grid->setItem(i, c, new QTableWidgetItem(cells[c]));
    }
    grid->resizeColumnsToContents();
}

void TKoledza2::btAtskaiteClick()
{
    // Checked before the comparison below: an invalid QDate sorts before every real one, so an
    // empty start would pass the order test.
    if (!kv::ui::VerifyDates({dtDatNo, dtDatLidz}))
        return;
    // Equal dates pass and make a period of one day.
    if (dtDatNo->date() > dtDatLidz->date()) {
        kv::prompts().message(QStringLiteral("Perioda sākums ir vēlāk par tā beigām !"), kv::Prompts::Icon::Warning);
        return;
    }
    // an open preview keeps the period it shows: it is only raised
    if (kv::report::openPreview(m_printout->report())) {
        m_printout->Preview();
        return;
    }
    // The print-out takes its period and financing from these members while it is laid out, so
    // they must be set before Preview().
    m_printout->AtskDatNo = dtDatNo->date();
    m_printout->AtskDatLidz = dtDatLidz->date();
    m_printout->Finansejums = financing();
    m_printout->Preview();
}

} // namespace kv::statereports
