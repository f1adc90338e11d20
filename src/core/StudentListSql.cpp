#include "core/StudentListSql.h"

#include "core/MyProcKeys.h"
#include "core/MyProcStatus.h"

#include <QHash>
#include <QList>
#include <QPair>
#include <QRegularExpression>
#include <algorithm>
#include <vector>

namespace kv::core {

namespace {

// the only expressions that ever become ORDER BY, by the field whose title sorts
const QList<QPair<QString, QString>>& sortOrders()
{
    static const QList<QPair<QString, QString>> orders = {
        {QStringLiteral("UZVARDS"), QStringLiteral("N_STUDENTS.UZVARDS collate WIN1257_LV, N_STUDENTS.VARDS collate WIN1257_LV")},
        {QStringLiteral("VARDS"), QStringLiteral("N_STUDENTS.VARDS collate WIN1257_LV, N_STUDENTS.UZVARDS collate WIN1257_LV")},
        {QStringLiteral("INOS"), QStringLiteral("N_STUDPROGR.INOS, N_STUDENTS.KURSS, N_STUDENTS.GRUPA")},
        {QStringLiteral("KURSS"), QStringLiteral("N_STUDENTS.KURSS, N_STUDENTS.GRUPA")},
        {QStringLiteral("GRUPA"), QStringLiteral("N_STUDENTS.GRUPA")},
    };
    return orders;
}

// The name columns carry the Latvian collation already; naming it again in
// ORDER BY makes the server sort every row instead of reading the index.
QString IndexedOrder(QString order)
{
    static const QRegularExpression collate(QStringLiteral("\\s+collate\\s+WIN1257_LV"),
                                            QRegularExpression::CaseInsensitiveOption);
    return order.remove(collate);
}

QString simplified(const QString& text)
{
    return text.simplified().remove(u' ').toUpper();
}

// Which students the list shows, after FROM: never the placeholder, nor one
// without a programme; the chosen keys (whole numbers only) and the status.
// `chosen` holds the keys where the statement is run at once, in its
// transaction; the statement's text alone carries them as literal lists.
QString StudentListWhere(const StudentListFilter& filter, const KeySet* chosen)
{
    QString sql = QStringLiteral(" WHERE N_STUDENTS.ISSTUDPROGR IS NOT NULL AND N_STUDENTS.ISN <> 1");
    if (!filter.filterIsnList.trimmed().isEmpty()) {
        const auto keys = ParseKeyList(filter.filterIsnList);
        const QString column = QStringLiteral("N_STUDENTS.ISN");
        sql += QStringLiteral(" AND ")
            + (!keys ? QStringLiteral("(1=0)") : chosen ? chosen->condition(column) : KeyInCondition(column, *keys));
    }
    sql += StudentStatusSql(filter.status);
    return sql;
}

QString StudentListSelect(const StudentListFilter& filter, const KeySet* chosen)
{
    // N_STUDENTS leads the join, so the orders an index serves are read along
    // that index instead of sorting every row; a student without a programme
    // is not listed, as with an inner join (the programme's key guarantees the
    // row is there)
    return QStringLiteral(
               "SELECT N_STUDENTS.ISN, N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, N_STUDENTS.KURSS, N_STUDENTS.GRUPA, "
               "N_STUDPROGR.INOS, N_STUDENTS.PERS_KODS, N_STUDENTS.TELEFONS, N_STUDENTS.E_MAIL "
               "FROM N_STUDENTS LEFT JOIN N_STUDPROGR ON N_STUDPROGR.ISN = N_STUDENTS.ISSTUDPROGR")
        + StudentListWhere(filter, chosen) + StudentListOrderBy(filter.sortOrder);
}

} // namespace

QString StudentListSql(const StudentListFilter& filter, QVariantMap& params)
{
    Q_UNUSED(params);
    return StudentListSelect(filter, nullptr);
}

kv::db::RowSet StudentListRows(kv::db::Transaction& tr, const StudentListFilter& filter)
{
    using kv::db::Query;
    // each programme's short name and its place in the order of short names
    // (equal names, NULL among them, share a place)
    struct Programme {
        QVariant name;
        int place = 0;
    };
    QHash<int, Programme> programmes;
    int places = 0;
    for (const QVariantList& r : Query::select(tr, QStringLiteral(
             "SELECT ISN, INOS, DENSE_RANK() OVER (ORDER BY INOS) FROM N_STUDPROGR")).rows) {
        programmes.insert(r[0].toInt(), {r[1], r[2].toInt()});
        places = std::max(places, r[2].toInt());
    }
    const bool byProgramme = StudentSortField(filter.sortOrder) == QStringLiteral("INOS");
    const KeySet chosen(tr, ParseKeyList(filter.filterIsnList).value_or(QList<int>()));
    // the programme's key stands where its short name goes, under that name
    kv::db::RowSet rs = Query::select(tr,
        QStringLiteral("SELECT N_STUDENTS.ISN, N_STUDENTS.UZVARDS, N_STUDENTS.VARDS, N_STUDENTS.KURSS, "
                       "N_STUDENTS.GRUPA, N_STUDENTS.ISSTUDPROGR AS INOS, N_STUDENTS.PERS_KODS, "
                       "N_STUDENTS.TELEFONS, N_STUDENTS.E_MAIL FROM N_STUDENTS")
            + StudentListWhere(filter, &chosen)
            + (byProgramme ? QStringLiteral(" ORDER BY N_STUDENTS.ISSTUDPROGR, N_STUDENTS.KURSS, N_STUDENTS.GRUPA")
                           : StudentListOrderBy(filter.sortOrder)));
    // Where two listed programmes share a place (or one is gone since the
    // programmes were read) their students mix in course and group order:
    // the server sorts them, as the statement says.
    auto serverSorted = [&] { return Query::select(tr, StudentListSelect(filter, &chosen)); };
    constexpr int kProgramme = 5;
    // at each place the rows of its one programme, in course and group order
    std::vector<QList<QVariantList>> blocks(byProgramme ? size_t(places) + 1 : 0);
    std::vector<int> programmeAt(blocks.size(), 0);
    for (QVariantList& row : rs.rows) {
        const int key = row[kProgramme].toInt();
        const auto it = programmes.constFind(key);
        if (it == programmes.constEnd()) {
            if (byProgramme)
                return serverSorted();
            row[kProgramme] = QVariant(); // as the join gives it
            continue;
        }
        row[kProgramme] = it->name;
        if (!byProgramme)
            continue;
        const size_t place = size_t(it->place);
        if (programmeAt[place] != 0 && programmeAt[place] != key)
            return serverSorted();
        programmeAt[place] = key;
        blocks[place] << std::move(row);
    }
    if (byProgramme) {
        rs.rows.clear();
        for (QList<QVariantList>& block : blocks)
            rs.rows << std::move(block);
    }
    return rs;
}

QString StudentSortOrder(const QString& field, const QString& current)
{
    for (const auto& [f, order] : sortOrders())
        if (f == field)
            return order;
    return current;
}

QString StudentSortField(const QString& sortOrder)
{
    const QString wanted = simplified(sortOrder);
    for (const auto& [f, order] : sortOrders())
        if (simplified(order) == wanted)
            return f;
    return QStringLiteral("UZVARDS");
}

QString StudentListOrderBy(const QString& sortOrder)
{
    const QString wanted = simplified(sortOrder);
    for (const auto& entry : sortOrders())
        if (!wanted.isEmpty() && simplified(entry.second) == wanted)
            return QStringLiteral(" ORDER BY ") + IndexedOrder(entry.second);
    return QStringLiteral(" ORDER BY N_STUDENTS.UZVARDS, N_STUDENTS.VARDS");
}

} // namespace kv::core
