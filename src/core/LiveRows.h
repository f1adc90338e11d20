#pragma once

// Rows deleted only by a mark: orders and their student lines, lessons,
// learning materials, tests and questions carry DZESTS, the automatic-invoice
// templates DEL_FLAG. A row is live while its mark is NULL or 0 (a deleted
// row has 1). Every statement and every check of a read mark says it through
// these two, so the rule stands in one place.
//
//   "SELECT … FROM O_PAVELE_HD h WHERE h.ISN = :ISN AND " + kv::core::LiveSql(QStringLiteral("h"))
//   "UPDATE O_TEST_HD SET DZESTS = 1 WHERE ISN = :K AND " + kv::core::LiveSql()

#include <QString>

class QVariant;

namespace kv::core {

enum class DeleteMark {
    Dzests,  // DZESTS
    DelFlag, // DEL_FLAG of O_AUTOREKINI
};

// The condition "the row is live", in parentheses, its column qualified by
// `alias` (a table name or an alias of the statement; empty: unqualified).
QString LiveSql(const QString& alias = {}, DeleteMark mark = DeleteMark::Dzests);

// An order's student line and its header both live (O_PAVELE_DT and
// O_PAVELE_HD under the given names): the line counts only then.
QString LiveOrderLineSql(const QString& header, const QString& line);

// Whether a mark read from a row leaves the row live.
bool IsLiveMark(const QVariant& mark);

} // namespace kv::core
