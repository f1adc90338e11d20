#pragma once

// The student list's statement, once, for the list window and for its
// printout: status, a set of chosen students, and the order of a clicked
// column title, which reaches SQL only from one fixed table checked here.

#include "platform/db/Query.h"

#include <QString>
#include <QVariantMap>

namespace kv::core {

struct StudentListFilter {
    QString filterIsnList; // keys from the selection dialog ("12,34"); empty: all
    int status = 3;        // 0 active, 1 exmatriculated, 2 on academic leave, 3 all
    QString sortOrder;     // from StudentSortOrder; empty: surname, first name
};

// The students (never the placeholder) with the programme's short name
// (INOS), telephone and e-mail. A key list that is not made of whole numbers
// lists nothing; a sort order not in the fixed table sorts by surname.
QString StudentListSql(const StudentListFilter& filter, QVariantMap& params);

// The rows of StudentListSql (the same columns, rows and order), read
// faster: the programme's short name is filled in from the dozen programme
// rows instead of a join per student, and the programme order reads the
// students along their (programme, course, group) index and puts the
// programmes' blocks in the order of their short names, instead of having
// the server sort every joined row. Where two listed programmes share a short
// name the server sorts, as StudentListSql does.
kv::db::RowSet StudentListRows(kv::db::Transaction& tr, const StudentListFilter& filter);

// The ORDER BY expression for a clicked column's field; `current` is kept
// for a field that does not sort (PERS_KODS and unknown fields).
QString StudentSortOrder(const QString& field, const QString& current);
// The field whose heading shows the sort indicator for an order (the
// surname for the default order).
QString StudentSortField(const QString& sortOrder);

// " ORDER BY " and the sort order when it is one of the fixed table
// (compared without spaces or case), else the surname order.
QString StudentListOrderBy(const QString& sortOrder);

} // namespace kv::core
