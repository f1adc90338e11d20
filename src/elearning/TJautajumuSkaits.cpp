/*
 * Builds the small modal box that asks for a question count and hands back the text as typed,
 * leaving parsing and range checks to the caller.
 */
#include "elearning/TJautajumuSkaits.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace kv::elearning {

TJautajumuSkaits::TJautajumuSkaits(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TJautajumuSkaits"));
    setWindowTitle(QStringLiteral("Jautājumu skaits"));
    auto* form = new QFormLayout(this);
    edSkaits = new QLineEdit(QStringLiteral("10"), this);
    edSkaits->setObjectName(QStringLiteral("edSkaits"));
    form->addRow(QStringLiteral("Jautājumu skaits testā :"), edSkaits);
    auto* ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setDefault(true);
    form->addRow(ok);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

std::optional<QString> TJautajumuSkaits::ask()
{
    // The box keeps its text between showings, so the old number is selected and the first digit
    // typed replaces it.
    edSkaits->setFocus(Qt::OtherFocusReason);
    edSkaits->selectAll();
    // a clerk who closes the box has changed their mind: no test is composed
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return edSkaits->text();
}

} // namespace kv::elearning
