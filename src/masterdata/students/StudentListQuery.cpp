/*
 * Turns the text typed into the quick search into a ranked list of student keys: the text is split
 * into candidate code and name prefixes, and one statement tries them in four ranked ways.
 */
#include "masterdata/students/StudentListQuery.h"

#include "core/Session.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace kv::masterdata {

QuickSearchParts SplitQuickSearch(const QString& text)
{
    const QString t = text.toUpper();
    QuickSearchParts p;
    p.code = t.left(12);
    const int first = t.indexOf(u' ');
    const int second = first < 0 ? -1 : t.indexOf(u' ', first + 1);
    // The second blank ends the first names: "Anna Maria Ozola" gives ANNA MARIA and OZOLA.
    // Without a blank the whole text is tried as both names.
    if (second >= 0) {
        p.firstName = t.left(second);
        p.surname = t.mid(second + 1);
    } else if (first >= 0) {
        p.firstName = t.left(first);
        p.surname = t.mid(first + 1);
    } else {
        p.firstName = t;
        p.surname = t;
    }
    return p;
}

QList<int> QuickSearchStudents(const QString& text)
{
    if (text.isEmpty())
        return {};
    const QuickSearchParts p = SplitQuickSearch(text);
    const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(),
        QStringLiteral(
            "SELECT 1 AS FLAG, ISN FROM N_STUDENTS WHERE ISN<>1 AND UPPER(PERS_KODS) STARTING WITH :KODS "
            "UNION SELECT 2, ISN FROM N_STUDENTS WHERE ISN<>1 AND UPPER(VARDS) STARTING WITH :VARDS "
            "AND UPPER(UZVARDS) STARTING WITH :UZVARDS "
            "UNION SELECT 3, ISN FROM N_STUDENTS WHERE ISN<>1 AND UPPER(VARDS) STARTING WITH :VARDS "
            "UNION SELECT 4, ISN FROM N_STUDENTS WHERE ISN<>1 AND UPPER(UZVARDS) STARTING WITH :UZVARDS "
            "ORDER BY 1, 2"),
        {{QStringLiteral("KODS"), p.code}, {QStringLiteral("VARDS"), p.firstName},
         {QStringLiteral("UZVARDS"), p.surname}});
    QList<int> keys;
    QSet<int> seen;
    // UNION keeps a student once per FLAG, so one matching by code and by surname arrives under 1
    // and 4; keeping the first sighting leaves the better rank.
    for (const QVariantList& row : rs.rows) {
        const int key = row.value(1).toInt();
        if (!seen.contains(key)) {
            seen.insert(key);
            keys << key;
        }
    }
    return keys;
}

} // namespace kv::masterdata
