#pragma once

// The six tables of the classifier window and what differs between them:
// caption, right, whether the placeholder row is listed, the order and the
// columns. Only the names of this list ever reach the window's SQL.

#include "core/ui/GridColumns.h"
#include "core/RecordStore.h"

#include <QList>
#include <QString>

namespace kv::masterdata {

struct ClassifierTable {
    QString table;
    QString caption;
    QString rightsCode;
    bool placeholderIsOrdinary = false; // N_PAVELES: key 1 is a real kind, listed and editable
    QString orderBy;
    QList<kv::ui::GridColumn> columns;
    const kv::core::TableDef& (*definition)() = nullptr;
};

const QList<ClassifierTable>& ClassifierTables();
// The table by name; nullptr for any other name.
const ClassifierTable* FindClassifierTable(const QString& name);
// The list statement of a table of the list.
QString ClassifierListSql(const ClassifierTable& table);

} // namespace kv::masterdata
