#pragma once

// Pieces the grade windows (the sheets, one grade, the exam sheet list)
// share: the "Vērtējuma veids" radio buttons and the drop-downs of keyed rows,
// read anew by one road each.

#include "platform/db/Query.h"

#include <QString>

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QWidget;

namespace kv::teaching {

// The assessment kinds of O_ATZIMES.VEIDS 0 to 3 and a fifth button whose
// meaning the window gives (a fifth kind, or "all kinds" in a filter).
// Button i has id i in `group` and the object name "<namePrefix>_<i>"; the
// buttons fill `columns` columns row by row (1: one under another, 5: one row).
QGroupBox* GradeKindBox(QWidget* parent, QButtonGroup* group, const QString& namePrefix, const QString& fifth,
                        int columns);

// Fills the drop-down with the rows' `shown` column, each item keyed by the
// row's ISN, without signalling; the current item is left to the caller.
void FillKeyedCombo(QComboBox* box, const kv::db::RowSet& rows, const QString& shown);
// The current item's key; 0 when nothing is chosen.
int ComboKey(const QComboBox* box);

// After the year of study changed: the groups of the programme's year and
// their individual plans read anew ("Visi plāni" chosen), without signalling.
void RefillGroupsAndPlans(QComboBox* group, QComboBox* plan, int programme, const QString& courseYear);

} // namespace kv::teaching
