#pragma once

// The orders register's statements: the list built from the filter and the
// chosen sort, the order's student lines, the kinds. Values always travel
// as parameters; the sort is one of a fixed set.

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace kv::affairs {

// The filter dialog's values ("Pavēļu/Rīkojumu atlase").
struct OrderFilter {
    enum SignedStatus { All = 0, Signed = 1, Unsigned = 2 };
    QDate from = QDate(1900, 1, 1);
    QDate to = QDate(3000, 12, 31);
    QString number;        // matched whole, as typed; empty: any
    QList<int> kinds;      // N_PAVELES keys; empty: every kind
    int signedStatus = All;
};

// The sorts a title click chooses; stored under "PaveleOrder/Kartiba" as
// their statement text, and only these texts are taken back.
enum class OrderSort { Default, Number, Kind, SigningDate, Date };
OrderSort OrderSortForColumn(const QString& field);
QString OrderSortText(OrderSort sort); // empty for Default
OrderSort OrderSortFromText(const QString& stored);

// The list: live headers with their kind (a missing kind is listed, marked
// by KIND_MISSING = 1 and the kind name "(rīkojuma veids nav atrasts)"),
// the count of live students STUD_SKAITS and the kind's flags.
QString OrderListSql(const OrderFilter& filter, OrderSort sort, QVariantMap& params);
// Every live order, no conditions, no order: what the list falls back to
// when the server refuses the filtered statement.
QString OrderListBaseSql();
// The live student lines of order :ISPAVELE_HD with the student's names and
// programme, by surname and first name (Latvian order), then line key; as
// shown: SH_UZVARDS "surname first-name" and SH_GRUPA "programme course-group"
// (the line's own course and group).
QString OrderLinesSql();
// Every kind, by name.
QString OrderKindsSql();
// The target programmes (ISN, INOS, GNOS; not the placeholder), by short name.
QString OrderProgrammesSql();
// The target semesters (ISN, GNOS, SEMESTRIS, MACIBU_GADS; not the
// placeholder), the newest study year first.
QString OrderSemestersSql();

inline const QString& MissingKindText()
{
    static const QString text = QStringLiteral("(rīkojuma veids nav atrasts)");
    return text;
}

} // namespace kv::affairs
