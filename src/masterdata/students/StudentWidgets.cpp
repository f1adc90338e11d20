/*
 * Builds the named buttons and status radio buttons and fills a grid for one student. The status
 * ids are the positions of the captions: AddStatusRadios hands them out and StatusOf reads them
 * back, so reordering the captions would change what a stored or passed status means.
 */
#include "masterdata/students/StudentWidgets.h"

#include "core/ui/KeyedGrid.h"
#include "platform/prompts/Prompts.h"

#include <QBoxLayout>
#include <QButtonGroup>
#include <QPushButton>
#include <QRadioButton>

namespace kv::masterdata {

QPushButton* AddButton(QBoxLayout* row, const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QLatin1String(name));
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter in an input
    // field would then click one.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

void AddStatusRadios(QButtonGroup* group, QBoxLayout* row, QWidget* parent)
{
    const QStringList items = {QStringLiteral("Aktīvie"), QStringLiteral("Eksmatrik."), QStringLiteral("Akad.atv."),
                               QStringLiteral("Visi")};
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], parent);
        r->setObjectName(QStringLiteral("rdAktivie_%1").arg(i));
        // The explicit id matters: Qt would otherwise assign negative ones, which StatusOf turns
        // into 3.
        group->addButton(r, i);
        row->addWidget(r);
    }
    group->button(3)->setChecked(true);
}

int StatusOf(const QButtonGroup* group)
{
    const int id = group->checkedId();
    return id < 0 ? 3 : id;
}

void LoadStudentRows(kv::ui::KeyedGrid* grid, const QString& sql, int student, QWidget* parent, int key)
{
    if (student <= 0) {
        grid->clearRows();
        return;
    }
    try {
        grid->reload(sql, {{QStringLiteral("ISSTUDENTS"), student}}, key);
    } catch (const kv::db::DbError& e) {
        // Clearing here keeps the previous student's rows from staying under the new one.
        grid->clearRows();
        kv::prompts().failure(QStringLiteral("Sarakstu neizdevās nolasīt !!!"), e.serverText(), parent);
    }
}

} // namespace kv::masterdata
