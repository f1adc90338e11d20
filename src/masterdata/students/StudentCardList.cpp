/*
 * Runs a shared list window as a page of the student card, with the page's own statement limited
 * to the student last handed to reload().
 */
#include "masterdata/students/StudentCardList.h"

#include <QAction>

namespace kv::masterdata {

StudentCardList::StudentCardList(const QString& name, Config config, QWidget* parent)
    : ListWindow(parent)
{
    setObjectName(name);
    config.embedded = true;
    config.quickSearch = false;
    config.closeOnChoice = false;
    setConfig(config);
}

void StudentCardList::reload(const CardStudent& student)
{
    // Set before the refreshes, because listSql() and actionsUpdated() read the student from here.
    m_student = student;
    refreshRights();
    refreshList();
}

QString StudentCardList::listSql(QVariantMap& params) const
{
    params.insert(QStringLiteral("ISSTUDENTS"), m_student.isn);
    return studentSql();
}

void StudentCardList::actionsUpdated()
{
    if (m_student.isn > 0)
        return;
    for (QAction* a : {newAction(), copyAction(), editAction(), deleteAction()})
        a->setEnabled(false);
}

} // namespace kv::masterdata
