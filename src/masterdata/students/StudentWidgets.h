#pragma once

// Small pieces the student windows share: named buttons in a row, the
// status radio buttons, and reading a tab's list for one student.

#include <QString>

class QBoxLayout;
class QButtonGroup;
class QPushButton;
class QWidget;

namespace kv::ui {
class KeyedGrid;
}

namespace kv::masterdata {

// A push button named `name` added to the row; Enter never presses it.
QPushButton* AddButton(QBoxLayout* row, const char* name, const QString& caption, QWidget* parent = nullptr);

// "Aktīvie", "Eksmatrik.", "Akad.atv.", "Visi" (ids 0 to 3, "Visi" chosen),
// named rdAktivie_<id>, added to the row.
void AddStatusRadios(QButtonGroup* group, QBoxLayout* row, QWidget* parent);
// The chosen status; 3 (all) when none is.
int StatusOf(const QButtonGroup* group);

// Reads a tab's list for the student (:ISSTUDENTS), keeping `key` current.
// No student: an empty list. A failure is shown and leaves the list empty.
void LoadStudentRows(kv::ui::KeyedGrid* grid, const QString& sql, int student, QWidget* parent, int key = 0);

} // namespace kv::masterdata
