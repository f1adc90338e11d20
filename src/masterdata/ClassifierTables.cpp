/*
 * Holds the description of each classifier table and builds its list statement from it. The window
 * looks a table up by name with FindClassifierTable and passes the result to ClassifierListSql,
 * which joins the table's own field names, name and order into the SQL. No text from outside is
 * put into the statement, because a name that is not in the list yields nullptr and no
 * description.
 */
#include "masterdata/ClassifierTables.h"

#include "masterdata/MasterTables.h"
#include "masterdata/MasterRights.h"

namespace kv::masterdata {

using kv::ui::AlignRight;
using kv::ui::CellFormat;
using kv::ui::GridColumn;

const QList<ClassifierTable>& ClassifierTables()
{
    // Built once on the first call and constant afterwards, so the pointers that
    // FindClassifierTable gives out stay valid until the program ends.
    static const QList<ClassifierTable> list = [] {
        const GridColumn name{QStringLiteral("Nosaukums"), QStringLiteral("GNOS")};
        const QString byName = QStringLiteral("GNOS");
        return QList<ClassifierTable>{
            {"N_USERGROUP", QStringLiteral("Lietotāju grupas"), rights::UserGroups, false, byName, {name}, &tables::N_USERGROUP},
            {"N_RAJONS", QStringLiteral("Novadu/Pagastu saraksts"), rights::Districts, false, byName, {name}, &tables::N_RAJONS},
            {"N_PRECE", QStringLiteral("Mācību maksu saraksts"), rights::FeeItems, false, byName,
             {name, {QStringLiteral("Cena"), "PARDCENA1", AlignRight, CellFormat::Fixed2},
              {QStringLiteral("PVN"), "NODOKLIS", AlignRight, CellFormat::Integer}},
             &tables::N_PRECE},
            {"N_TELPA", QStringLiteral("Lekciju/Nodarbību telpas"), rights::Rooms, false, byName, {name}, &tables::N_TELPA},
            {"N_PAVELES", QStringLiteral("Rīkojumu formulējumi"), rights::OrderWordings, true, byName, {name}, &tables::N_PAVELES},
            {"N_SEMESTRI", QStringLiteral("Semestru saraksts"), rights::Semesters, false,
             QStringLiteral("MACIBU_GADS DESCENDING, SEMESTRIS, GNOS"),
             {name, {QStringLiteral("Semestris"), "SEMESTRIS", AlignRight, CellFormat::Integer},
              {QStringLiteral("Mācību gads"), "MACIBU_GADS"}},
             &tables::N_SEMESTRI},
        };
    }();
    return list;
}

const ClassifierTable* FindClassifierTable(const QString& name)
{
    for (const ClassifierTable& t : ClassifierTables())
        if (t.table == name)
            return &t;
    return nullptr;
}

QString ClassifierListSql(const ClassifierTable& table)
{
    // The key comes first although it is not a grid column, so grid column n is result field n +
    // 1.
    QStringList fields{QStringLiteral("ISN")};
    for (const GridColumn& c : table.columns)
        fields << c.field;
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(fields.join(QStringLiteral(", ")), table.table);
    if (!table.placeholderIsOrdinary)
        sql += QStringLiteral(" WHERE ISN!=1");
    // N_USERGROUP gives "SELECT ISN, GNOS FROM N_USERGROUP WHERE ISN!=1 ORDER BY GNOS"; N_PAVELES
    // has no WHERE part.
    return sql + QStringLiteral(" ORDER BY ") + table.orderBy;
}

} // namespace kv::masterdata
