/*
 * Builds the radio buttons for the assessment kind and fills, reads and refills drop-downs whose
 * items carry a database key as their data. The refills run with signals blocked, so a caller that
 * depends on the new choice has to react itself after the call.
 */
#include "teaching/GradeWindowParts.h"

#include "core/MyProcLookups.h"
#include "core/Session.h"
#include "core/ValueItems.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QRadioButton>
#include <QSignalBlocker>

namespace kv::teaching {

QGroupBox* GradeKindBox(QWidget* parent, QButtonGroup* group, const QString& namePrefix, const QString& fifth,
                        int columns)
{
    auto* box = new QGroupBox(QStringLiteral("Vērtējuma veids"), parent);
    auto* layout = new QGridLayout(box);
    const QStringList kinds = {QStringLiteral("Eksamens"), QStringLiteral("Iesk.ar atz."), QStringLiteral("Kursa d."),
                               QStringLiteral("Iesk.bez atz."), fifth};
    for (int i = 0; i < kinds.size(); ++i) {
        auto* r = new QRadioButton(kinds[i], box);
        r->setObjectName(QStringLiteral("%1_%2").arg(namePrefix).arg(i));
        group->addButton(r, i);
        // Integer division gives the row and the remainder the column: with 3 columns, button 4
        // lands in row 1, column 1.
        layout->addWidget(r, i / columns, i % columns);
    }
    return box;
}

void FillKeyedCombo(QComboBox* box, const kv::db::RowSet& rows, const QString& shown)
{
    const QSignalBlocker block(box);
    box->clear();
    const int key = rows.columnIndex(QStringLiteral("ISN")), text = rows.columnIndex(shown);
    for (const QVariantList& r : rows.rows)
        kv::core::AddValueItem(box, r.value(text).toString(), r.value(key));
}

int ComboKey(const QComboBox* box)
{
    // Data that is not a number also reads as 0, so 0 cannot serve as a real key.
    return box->currentIndex() < 0 ? 0 : box->currentData().toInt();
}

void RefillGroupsAndPlans(QComboBox* group, QComboBox* plan, int programme, const QString& courseYear)
{
    const QSignalBlocker b1(group), b2(plan);
    // The groups come first, because the plans are then read for the group this box holds.
    kv::core::FillGroupCombo(group, programme, courseYear, false, false);
    kv::core::FillIndividualPlanCombo(plan, programme, courseYear, kv::core::CurrentValue(group));
    plan->setCurrentIndex(0);
}

} // namespace kv::teaching
