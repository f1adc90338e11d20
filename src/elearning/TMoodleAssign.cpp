/*
 * Lays out the grade item picker: a search line, a read-only table of five columns, and buttons to
 * choose or cancel. Enter in the search line and each showing lead to the same search. The two ids
 * are cleared on showing and nothing here sets them to another value, so a caller finds 0 in both
 * whichever way the dialog was closed.
 */
#include "elearning/TMoodleAssign.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::elearning {

TMoodleAssign::TMoodleAssign(QWidget* owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("MoodleAssign"));
    setWindowTitle(QStringLiteral("Ieskaišu/Eksamenācijas lapu sasaiste ar Moodle"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Moodle kursa atlase :"), this));
    edMoodleKurss = new QLineEdit(this);
    edMoodleKurss->setObjectName(QStringLiteral("edMoodleKurss"));
    connect(edMoodleKurss, &QLineEdit::returnPressed, this, [this] { SearchMoodleAssignments(); });
    top->addWidget(edMoodleKurss);
    v->addLayout(top);
    grid = new QTableWidget(0, 5, this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setHorizontalHeaderLabels({QStringLiteral("Moodle kategorija"), QStringLiteral("Moodle kurss"),
                                     QStringLiteral("Vērtējuma nosaukums"), QStringLiteral("GradeMAX"),
                                     QStringLiteral("GradeMIN")});
    // Cells must not open an editor, because a double click already means choosing the row and
    // closing the dialog.
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(grid, &QTableWidget::doubleClicked, this, &QDialog::accept);
    v->addWidget(grid);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(QStringLiteral("Izvēlēties"), this);
    ok->setObjectName(QStringLiteral("btOK"));
    auto* cancel = new QPushButton(QStringLiteral("Atcelt"), this);
    cancel->setObjectName(QStringLiteral("btCancel"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    resize(640, 360);
}

void TMoodleAssign::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog that is kept and shown again must not carry over an earlier choice, so the ids are
    // cleared before the search runs.
    MoodleGradeId = 0;
    MoodleAssignId = 0;
    SearchMoodleAssignments();
}

} // namespace kv::elearning
