#pragma once

// The "Studentam" / "Grāmatvedībai" radio pair that chooses or shows the kind
// of an invoice or payment (StudentDocs, AccountingDocs) in the finance
// windows and dialogs.

#include <QString>
#include <Qt>

class QGroupBox;
class QRadioButton;
class QWidget;

namespace kv::finance {

// A box titled `title` holding the two buttons side by side or one under the
// other; `name` names the box (empty: no name). Neither button is checked.
QGroupBox* DocKindBox(QWidget* parent, const QString& title, const QString& name, Qt::Orientation orientation,
                      QRadioButton** student, QRadioButton** accounting);

} // namespace kv::finance
