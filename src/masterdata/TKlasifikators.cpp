/*
 * Shows one of several classifier tables in a single list window and swaps everything that depends
 * on the table when its name changes. The current ClassifierTable entry drives the caption,
 * columns, SQL, editor and delete request. The other methods use that entry without a null test,
 * so the constructor selects a table at once.
 */
#include "masterdata/TKlasifikators.h"

#include "masterdata/ClassifierEditors.h"
#include "masterdata/ClassifierTables.h"

namespace kv::masterdata {

TKlasifikators::TKlasifikators(QWidget* parent)
    : ListWindow(parent)
{
    setObjectName(QStringLiteral("TKlasifikators"));
    setTableName(QStringLiteral("N_USERGROUP"));
}

bool TKlasifikators::setTableName(const QString& table)
{
    const ClassifierTable* t = FindClassifierTable(table);
    if (!t)
        return false;
    // Choosing the same table again succeeds without clearing or reloading the list.
    if (t == m_table)
        return true;
    m_table = t;
    Config c;
    c.caption = t->caption;
    c.rightsCode = t->rightsCode;
    c.table = t->table;
    c.searchFields = {QStringLiteral("GNOS")};
    setConfig(c);
    setColumns(t->columns);
    grid()->clearRows();
    // A hidden window is only configured here; rights and rows are refreshed at once only when it
    // is visible.
    if (isVisible()) {
        refreshRights();
        refreshList();
    }
    return true;
}

QString TKlasifikators::TableName() const
{
    return m_table->table;
}

QString TKlasifikators::layoutName() const
{
    // The table name is part of the layout name, so each classifier has its own.
    return objectName() + u'.' + (m_table ? m_table->table : QString());
}

QString TKlasifikators::listSql(QVariantMap&) const
{
    return ClassifierListSql(*m_table);
}

kv::ui::RecordEditor* TKlasifikators::editor()
{
    // This is a reference into the hash, so assigning to it stores the new editor.
    kv::ui::RecordEditor*& e = m_editors[m_table->table];
    if (!e)
        e = CreateClassifierEditor(m_table->table, this);
    return e;
}

int TKlasifikators::runEditor(int editKey)
{
    if (editKey > 0)
        CurrentIsn = editKey;
    kv::ui::RecordEditor* e = editor();
    e->EditKey = editKey;
    return e->exec() == QDialog::Accepted ? e->EditKey : 0;
}

kv::ui::DeleteRequest TKlasifikators::deleteRequest(int key) const
{
    const QString name = grid()->currentValue(QStringLiteral("GNOS")).toString();
    kv::ui::DeleteRequest d{&m_table->definition(), key, name, true, name, {}};
    // the order kinds have no placeholder, yet their first kind is kept: the
    // student import falls back to it when no kind matriculates
    if (m_table->placeholderIsOrdinary)
        d.keyOneProtected = true;
    return d;
}

} // namespace kv::masterdata
