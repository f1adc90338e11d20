/*
 * Turns dictionary tables into a flat list of field records, a tree of offered fields and a sorted
 * picker. load works through a queue of table names: loadOne reads one table through the supplied
 * reader and appends its rows, then the references in those new rows may queue further tables.
 * Tree nodes, top-level entries and picker entries refer to one another by index, so existing
 * elements of fieldList and nodes must keep their positions. The reader throws DbError on failure,
 * and loadOne turns that into a report so that the queue goes on.
 */
#include "listgen/FieldDictionary.h"

#include "platform/db/Query.h"

#include <algorithm>
#include <deque>

namespace kv::listgen {

using kv::db::Query;

QString DictionaryReadError(const QString& table, const QString& error)
{
    return QStringLiteral("Radušās problēmas ar sākuma datu ielasīšanu - tabula ") + table + QStringLiteral(" !!! ") + error;
}

DictionaryReader DatabaseReader(kv::db::Transaction& tr)
{
    // The transaction is captured by reference, so it must outlive the returned reader.
    return [&tr](const QString& table) {
        // A table name cannot be bound as a parameter and is joined into the SELECT below, so its
        // form is tested first and its existence next.
        if (!table.startsWith(QStringLiteral("D_")) || !IsIdentifier(table))
            throw kv::db::DbError(QStringLiteral("Nederīgs vārdnīcas tabulas vārds."));
        const QVariant found = Query::scalar(tr,
            QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = :T"),
            {{QStringLiteral("T"), table}});
        if (found.toInt() == 0)
            throw kv::db::DbError(QStringLiteral("Vārdnīcā nav tabulas ") + table + u'.');
        // the name is one the database itself holds, checked above
        const kv::db::RowSet rs = Query::select(tr,
            QStringLiteral("SELECT FIELD_NUM, FIELD_DESC, FIELD_NAME, FIELD_TYPE, FILE_RELA, CALL_KLASF, "
                           "FIELD_LEN, FIELD_DEC, FIELD_MAST FROM ") + table + QStringLiteral(" ORDER BY ISN"));
        QList<DictionaryRow> rows;
        for (const QVariantList& r : rs.rows) {
            DictionaryRow d;
            // A null FIELD_NUM becomes 0, which loadOne takes for a heading row.
            d.FIELD_NUM = r.value(0).toInt();
            d.rec.FIELD_DESC = r.value(1).toString().trimmed();
            d.rec.FIELD_NAME = r.value(2).toString().trimmed().toUpper();
            d.rec.FIELD_TYPE = r.value(3).toString().trimmed();
            d.rec.FILE_RELA = r.value(4).toString().trimmed().toUpper();
            d.rec.CALL_KLASF = r.value(5).toString();
            d.rec.FIELD_LEN = r.value(6).toInt();
            d.rec.FIELD_DEC = r.value(7).toInt();
            d.FIELD_MAST = r.value(8).toString().trimmed();
            rows.append(d);
        }
        return rows;
    };
}

void FieldDictionary::load(const QString& table, const DictionaryReader& reader,
                           const std::function<void(const QString&)>& report)
{
    picker.clear();
    std::deque<QString> queue{table};
    while (!queue.empty()) {
        const QString next = queue.front();
        queue.pop_front();
        if (m_read.count(next))
            continue; // read already: a reference back (or a cycle) ends here
        const size_t before = fieldList.size();
        loadOne(next, reader, report);
        // Only the records just added are scanned: with 12 records before and 5 read, these are
        // indexes 12 to 16. A reference is skipped when some record already belongs to its table,
        // or when its dictionary is read or queued.
        for (size_t i = before; i < fieldList.size(); ++i) {
            const QString t = TablePart(fieldList[i].FILE_RELA);
            if (t.isEmpty())
                continue;
            const bool known = std::any_of(fieldList.begin(), fieldList.end(),
                                           [&](const MyRec& r) { return TablePart(r.FIELD_NAME) == t; });
            const QString dict = DictionaryOf(t);
            if (!known && !m_read.count(dict) && std::find(queue.begin(), queue.end(), dict) == queue.end())
                queue.push_back(dict);
        }
    }
    // The sort moves only the pairs, whose second part still points into fieldList; equal texts
    // keep their reading order.
    std::stable_sort(picker.begin(), picker.end(),
                     [](const auto& a, const auto& b) { return QString::localeAwareCompare(a.first, b.first) < 0; });
}

void FieldDictionary::loadOne(const QString& table, const DictionaryReader& reader,
                              const std::function<void(const QString&)>& report)
{
    // Marked before the read, so a table that fails is not tried again when another dictionary
    // refers to it.
    m_read.insert(table);
    QList<DictionaryRow> rows;
    try {
        rows = reader(table);
    } catch (const kv::db::DbError& e) {
        report(DictionaryReadError(table, e.serverText()));
        return;
    }
    for (const DictionaryRow& row : rows) {
        MyRec rec = row.rec;
        rec.Width = 0;
        const bool tableRow = row.FIELD_NUM == 0;
        // only TABLE.COLUMN of plain names ever reaches a statement: a row
        // that is anything else is left out of the dictionary
        if (!tableRow && !IsQualifiedColumn(rec.FIELD_NAME)) {
            report(DictionaryReadError(table, QStringLiteral("nederīgs lauka vārds \"%1\"").arg(rec.FIELD_NAME)));
            continue;
        }
        // A malformed reference is dropped but the field itself stays.
        if (!rec.FILE_RELA.isEmpty() && !IsQualifiedColumn(rec.FILE_RELA))
            rec.FILE_RELA.clear();
        fieldList.push_back(rec);
        const int recIndex = static_cast<int>(fieldList.size()) - 1;
        // Rows without FIELD_MAST or a description are not offered, yet they stay in fieldList,
        // where load still follows their references.
        if (row.FIELD_MAST.isEmpty() || rec.FIELD_DESC.isEmpty())
            continue;
        picker.append({rec.FIELD_DESC, recIndex});
        FieldNode node;
        node.rec = recIndex;
        node.checkable = !tableRow;
        nodes.push_back(node);
        const int nodeIndex = static_cast<int>(nodes.size()) - 1;
        // A field hangs under the node whose FIELD_NAME is the table's name, so the heading row
        // must come before its fields; without one the field goes to the top level.
        const int parent = tableRow ? -1 : findNode(table);
        if (parent >= 0)
            nodes[static_cast<size_t>(parent)].children.push_back(nodeIndex);
        else
            topLevel.push_back(nodeIndex);
    }
}

// Walks depth first, a node before its children, and so fixes which node findNode meets first when
// a name repeats.
std::vector<int> FieldDictionary::treeOrder() const
{
    std::vector<int> order;
    std::function<void(int)> walk = [&](int n) {
        order.push_back(n);
        for (int c : nodes[static_cast<size_t>(n)].children)
            walk(c);
    };
    for (int t : topLevel)
        walk(t);
    return order;
}

int FieldDictionary::findNode(const QString& fieldName) const
{
    for (int n : treeOrder())
        if (recOf(n).FIELD_NAME == fieldName)
            return n;
    return -1;
}

void FieldDictionary::uncheckAll()
{
    for (FieldNode& n : nodes)
        n.checked = false;
}

} // namespace kv::listgen
