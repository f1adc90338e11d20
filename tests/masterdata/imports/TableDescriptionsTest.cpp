// The table descriptions the editors, the store and the student import write
// through are the fixed list of names that reach SQL, and the import refuses
// texts longer than their width: both only hold while the descriptions match
// the schema the migrations build.

#include "core/Session.h"
#include "masterdata/MasterTables.h"
#include "masterdata/StudentTables.h"
#include "masterdata/imports/StudentCsvLine.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

#include <QHash>

namespace {

using kv::core::TableDef;
namespace tables = kv::masterdata::tables;

class TableDescriptions : public kv::test::DbTest {
protected:
    // column → character length (0 for columns that are not texts)
    static QHash<QString, int> schemaColumns(const QString& table)
    {
        const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(),
            "SELECT TRIM(rf.RDB$FIELD_NAME), f.RDB$FIELD_TYPE, f.RDB$CHARACTER_LENGTH FROM RDB$RELATION_FIELDS rf "
            "JOIN RDB$FIELDS f ON f.RDB$FIELD_NAME = rf.RDB$FIELD_SOURCE WHERE rf.RDB$RELATION_NAME = :T",
            {{"T", table}});
        QHash<QString, int> columns;
        for (const QVariantList& row : rs.rows) {
            const int type = row.value(1).toInt();
            columns.insert(row.value(0).toString(), type == 14 || type == 37 ? row.value(2).toInt() : 0);
        }
        return columns;
    }
};

TEST_F(TableDescriptions, EveryDescribedColumnExistsAndItsTextFits)
{
    const QList<const TableDef*> all = {
        &tables::N_USERGROUP(), &tables::N_RAJONS(),     &tables::N_TELPA(),     &tables::N_PRECE(),
        &tables::N_SEMESTRI(),  &tables::N_PAVELES(),    &tables::N_PASNIEDZEJS(), &tables::N_STUDPROGR(),
        &tables::N_STUDKURSS(), &tables::N_TEMA(),       &tables::N_STUDENTS(),  &tables::O_DOCARHIVS(),
        &tables::O_ATZIMES(),
    };
    for (const TableDef* t : all) {
        const QHash<QString, int> schema = schemaColumns(t->name);
        ASSERT_FALSE(schema.isEmpty()) << t->name.toStdString();
        EXPECT_EQ(t->columns.first().name, "ISN") << t->name.toStdString();
        for (const kv::core::ColumnDef& c : t->columns) {
            ASSERT_TRUE(schema.contains(c.name)) << t->name.toStdString() << "." << c.name.toStdString();
            // an editor may allow less than the column holds (a fee item's
            // name: 60 of 250), never more
            if (c.width > 0) {
                EXPECT_LE(c.width, schema.value(c.name)) << t->name.toStdString() << "." << c.name.toStdString();
            }
        }
    }
}

TEST_F(TableDescriptions, TheStudentImportKnowsTheWidthOfEveryTextItWrites)
{
    const QHash<QString, int> schema = schemaColumns("N_STUDENTS");
    for (const QString& column : kv::masterdata::StudentCsvColumns()) {
        ASSERT_TRUE(schema.contains(column)) << column.toStdString();
        EXPECT_EQ(tables::N_STUDENTS().width(column), schema.value(column)) << column.toStdString();
    }
    EXPECT_EQ(tables::N_RAJONS().width("GNOS"), schemaColumns("N_RAJONS").value("GNOS"));
}

} // namespace
