#pragma once

// The first tab of the student card, "Anketa": every control of the
// student's row, bound to its column. The card fills the lists and handles
// the controls that need more than a plain binding (listed here).

#include "core/ui/RecordBinder.h"

#include <QHash>
#include <QList>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace kv::masterdata {

class PictureBox;

struct StudentFormWidgets {
    QComboBox* programme = nullptr;  // ISSTUDPROGR, item data the key
    QComboBox* district = nullptr;   // ISRAJONS
    QComboBox* course = nullptr;     // KURSS, "1" to "5"
    QComboBox* language = nullptr;   // APMAC_VALODA, fixed list
    QComboBox* studyYear = nullptr;  // cmbMacGads: MAC_GADS, not bound
    QComboBox* semester = nullptr;   // ISSEMESTRIS
    QComboBox* level = nullptr;      // cmbIeprIzglitiba: IEPR_IZGLIT as the item's position
    QComboBox* level2 = nullptr;     // cmbIeprIzglitiba2: IEPR_IZGLIT2
    QHash<QString, QComboBox*> known; // suggestion lists by column
    QHash<QString, QCheckBox*> charFlags; // '1'/'0' columns
    QHash<QString, QCheckBox*> intFlags;  // 1/0 columns
    QLineEdit* webPassword = nullptr;
    QPushButton* webPasswordButton = nullptr;
    PictureBox* photo = nullptr;
    QList<QPushButton*> scanButtons; // by scan kind 1 to 5
    QTabWidget* educationPages = nullptr;
};

// Builds the page's controls into `page` and binds them.
StudentFormWidgets BuildStudentForm(QWidget* page, kv::ui::RecordBinder& binder);

// Refills the page's lists from the database: districts, programmes, study
// years and the suggestions of the values already stored. Database errors are raised.
void FillStudentFormLists(const StudentFormWidgets& widgets);

} // namespace kv::masterdata
