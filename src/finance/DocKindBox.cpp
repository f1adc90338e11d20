/*
 * Builds a titled group box with two radio buttons and hands the buttons back through the
 * out-pointers, which must not be null.
 */
#include "finance/DocKindBox.h"

#include <QBoxLayout>
#include <QGroupBox>
#include <QRadioButton>

namespace kv::finance {

QGroupBox* DocKindBox(QWidget* parent, const QString& title, const QString& name, Qt::Orientation orientation,
                      QRadioButton** student, QRadioButton** accounting)
{
    // Both buttons get this box as parent, so it owns them and Qt keeps them mutually exclusive.
    auto* box = new QGroupBox(title, parent);
    if (!name.isEmpty())
        box->setObjectName(name);
    *student = new QRadioButton(QStringLiteral("Studentam"), box);
    *accounting = new QRadioButton(QStringLiteral("Grāmatvedībai"), box);
    auto* layout = new QBoxLayout(orientation == Qt::Horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, box);
    layout->addWidget(*student);
    layout->addWidget(*accounting);
    return box;
}

} // namespace kv::finance
