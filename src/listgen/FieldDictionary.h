#pragma once

#include "listgen/MyRec.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <set>
#include <vector>

namespace kv::db {
class Transaction;
}

namespace kv::listgen {

// One row of a dictionary table as read.
struct DictionaryRow {
    int FIELD_NUM = 0;
    MyRec rec;
    QString FIELD_MAST;
};

// Reads one dictionary table, rows in key order; throws on any error.
using DictionaryReader = std::function<QList<DictionaryRow>(const QString& table)>;

// The reader over the dictionary database: the table name is used only when
// it is a D_ table that the database really holds.
DictionaryReader DatabaseReader(kv::db::Transaction& tr);

// A node of the field tree: a dictionary table's heading (no check box) or a
// field (check box).
struct FieldNode {
    int rec = -1;          // index into fieldList
    bool checkable = false;
    bool checked = false;
    std::vector<int> children; // indexes into nodes
};

// The field dictionary of one window: every row read (fieldList), the tree
// of offered rows and the filter grid's field picker. No widgets: the window
// mirrors it in its tree.
class FieldDictionary {
public:
    std::vector<MyRec> fieldList;
    std::vector<FieldNode> nodes;
    std::vector<int> topLevel;              // indexes into nodes, in order
    QList<QPair<QString, int>> picker;      // (FIELD_DESC, rec) sorted by text

    // Reads `table` and, through the references, the dictionaries reachable
    // from it, each at most once. Errors go to `report` with the Latvian
    // message; reading of the other queued dictionaries goes on.
    void load(const QString& table, const DictionaryReader& reader,
              const std::function<void(const QString&)>& report);

    // Node indexes in tree order (each heading followed by its fields).
    std::vector<int> treeOrder() const;
    // The first node, in tree order, whose record's FIELD_NAME equals name; -1 when none.
    int findNode(const QString& fieldName) const;
    const MyRec& recOf(int node) const { return fieldList[static_cast<size_t>(nodes[static_cast<size_t>(node)].rec)]; }
    bool isEmpty() const { return nodes.empty(); }
    void uncheckAll();

private:
    void loadOne(const QString& table, const DictionaryReader& reader,
                 const std::function<void(const QString&)>& report);
    std::set<QString> m_read; // dictionaries read (or tried): a cycle ends here
};

// The message of a dictionary that could not be read.
QString DictionaryReadError(const QString& table, const QString& error);

} // namespace kv::listgen
