/*
 * Reads the semesters from N_SEMESTRI and lets the user choose one in a dialog. SemesterChoices
 * labels the rows, reload puts them into the combo box with their keys, and chosenKey reads the
 * key of the current item back. Loading hangs on showEvent, so a caller need not call reload
 * before exec.
 */
#include "affairs/printouts/TGetSemestris.h"
#include "core/ListReading.h"

#include "core/Session.h"
#include "platform/db/Query.h"
#include "core/ValueItems.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kv::affairs {

QList<SemesterChoice> SemesterChoices()
{
    const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(),
        QStringLiteral("SELECT ISN, GNOS, SEMESTRIS, MACIBU_GADS, DATUMS_NO, DATUMS_LIDZ FROM N_SEMESTRI "
                       "ORDER BY MACIBU_GADS DESC, SEMESTRIS"));
    QList<SemesterChoice> out;
    for (int r = 0; r < rs.size(); ++r) {
        // Semester 2 of year 2024 named "Pavasaris" becomes "2-2024-Pavasaris". An invalid number
        // leaves the first part empty, so the text then begins with the dash.
        const QVariant number = rs.value(r, QStringLiteral("SEMESTRIS"));
        const QString text = (number.isValid() ? number.toString() : QString()) + u'-'
            + rs.value(r, QStringLiteral("MACIBU_GADS")).toString() + u'-' + rs.value(r, QStringLiteral("GNOS")).toString();
        out.append({rs.value(r, QStringLiteral("ISN")).toInt(), text.left(50)});
    }
    return out;
}

TGetSemestris::TGetSemestris(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Semestris"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Mācību gads un semestris :"), this));
    ISSEMESTRIS = new QComboBox(this);
    ISSEMESTRIS->setObjectName(QStringLiteral("ISSEMESTRIS"));
    ISSEMESTRIS->setMaxVisibleItems(20);
    ISSEMESTRIS->setMinimumWidth(320);
    layout->addWidget(ISSEMESTRIS);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    buttons->addWidget(btOK);
    layout->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
}

void TGetSemestris::reload()
{
    ISSEMESTRIS->clear();
    for (const SemesterChoice& c : SemesterChoices())
        kv::core::AddValueItem(ISSEMESTRIS, c.text, c.isn);
    // Has to come after the filling: a combo box makes the first item added to an empty list
    // current, and that semester would then count as chosen.
    ISSEMESTRIS->setCurrentIndex(-1);
}

int TGetSemestris::chosenKey() const
{
    return ISSEMESTRIS->currentIndex() < 0 ? 0 : ISSEMESTRIS->currentData().toInt();
}

void TGetSemestris::showEvent(QShowEvent* event)
{
    // Runs before the base class handling, so the list is filled and the choice cleared by the
    // time the dialog appears.
    kv::core::ReadListsReporting(this, [this] { reload(); });
    QDialog::showEvent(event);
}

} // namespace kv::affairs
