// A grade row always has its student and study course, an order line its
// student: the columns are NOT NULL, "none" is the placeholder row 1 (made
// when rows written before need it), a row written with none or 0 gets it,
// and the code look-ups and the study-year filter have their indexes.
#include "core/Schema.h"
#include "platform/db/Connection.h"
#include "platform/db/Migrations.h"
#include "platform/db/Query.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using kv::db::Query;

TEST(DetailKeysMigration, RowsWithoutTheirKeysGetThePlaceholderAndNewOnesCannotLackThem)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.fdb");
    kv::db::Connection::createDatabase(path, {}, false, {kv::db::schemaVersionTableStatement()});
    QList<kv::db::Migration> before;
    for (const kv::db::Migration& m : kv::db::loadMigrations(QStringLiteral(":/migrations")))
        if (m.number < 1000)
            before << m;
    kv::db::Connection c;
    c.open(path);
    kv::db::applyMigrations(c, before);
    {
        kv::db::UnitOfWork unit(c);
        auto& tr = unit.transaction();
        Query::execute(tr, "INSERT INTO N_STUDENTS (ISN, VARDS, UZVARDS) VALUES (7, 'Anna', 'Liepa')");
        Query::execute(tr, "INSERT INTO O_ATZIMES (ISN, ISSTUDENTS, ATZIME) VALUES (10, NULL, 8)");
        Query::execute(tr, "INSERT INTO O_ATZIMES (ISN, ISSTUDENTS, ISSTUDKURSS, ATZIME) VALUES (11, 7, NULL, 9)");
        Query::execute(tr, "INSERT INTO O_PAVELE_HD (ISN, NUMURS) VALUES (20, '1')");
        Query::execute(tr, "INSERT INTO O_PAVELE_DT (ISN, ISPAVELE_HD, ISSTUDENTS) VALUES (30, 20, NULL)");
        Query::execute(tr, "INSERT INTO O_PAVELE_DT (ISN, ISPAVELE_HD, ISSTUDENTS) VALUES (31, 20, 7)");
        unit.commit();
    }

    ASSERT_FALSE(kv::core::UpgradeDatabase(c).isEmpty());

    kv::db::UnitOfWork unit(c);
    auto& tr = unit.transaction();
    auto value = [&](const char* sql) { return Query::scalar(tr, QString::fromLatin1(sql)); };
    EXPECT_EQ(value("SELECT ISSTUDENTS FROM O_ATZIMES WHERE ISN = 10").toInt(), 1);
    EXPECT_EQ(value("SELECT ISSTUDKURSS FROM O_ATZIMES WHERE ISN = 10").toInt(), 1);
    EXPECT_EQ(value("SELECT ISSTUDENTS FROM O_ATZIMES WHERE ISN = 11").toInt(), 7);
    EXPECT_EQ(value("SELECT ISSTUDKURSS FROM O_ATZIMES WHERE ISN = 11").toInt(), 1);
    EXPECT_EQ(value("SELECT ISSTUDENTS FROM O_PAVELE_DT WHERE ISN = 30").toInt(), 1);
    EXPECT_EQ(value("SELECT ISSTUDENTS FROM O_PAVELE_DT WHERE ISN = 31").toInt(), 7);
    // the placeholder rows as the start-up makes them
    EXPECT_EQ(value("SELECT VARDS || ' ' || UZVARDS FROM N_STUDENTS WHERE ISN = 1").toString(), "Nav Noteikts");
    EXPECT_EQ(value("SELECT GNOS FROM N_STUDKURSS WHERE ISN = 1").toString(), "Nav noteikts");
    EXPECT_EQ(value("SELECT ISSTUDPROGR FROM N_STUDKURSS WHERE ISN = 1").toInt(), 1);

    // written without the key, as NULL or as 0: the placeholder
    Query::execute(tr, "INSERT INTO O_ATZIMES (ISN, ATZIME) VALUES (12, 5)");
    Query::execute(tr, "INSERT INTO O_ATZIMES (ISN, ISSTUDENTS, ISSTUDKURSS) VALUES (13, 0, NULL)");
    Query::execute(tr, "INSERT INTO O_PAVELE_DT (ISN, ISPAVELE_HD, ISSTUDENTS) VALUES (32, 20, 0)");
    Query::execute(tr, "UPDATE O_ATZIMES SET ISSTUDENTS = NULL WHERE ISN = 11");
    EXPECT_EQ(value("SELECT COUNT(*) FROM O_ATZIMES WHERE ISN IN (12, 13) AND ISSTUDENTS = 1 AND ISSTUDKURSS = 1").toInt(), 2);
    EXPECT_EQ(value("SELECT ISSTUDENTS FROM O_PAVELE_DT WHERE ISN = 32").toInt(), 1);
    EXPECT_EQ(value("SELECT ISSTUDENTS FROM O_ATZIMES WHERE ISN = 11").toInt(), 1);
    EXPECT_EQ(value("SELECT COUNT(*) FROM O_ATZIMES WHERE ISSTUDENTS IS NULL OR ISSTUDKURSS IS NULL").toInt(), 0);

    // the columns themselves refuse NULL, and the look-ups have their indexes
    EXPECT_EQ(value("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$NULL_FLAG = 1 AND "
                    "((RDB$RELATION_NAME = 'O_ATZIMES' AND RDB$FIELD_NAME IN ('ISSTUDENTS', 'ISSTUDKURSS')) OR "
                    "(RDB$RELATION_NAME = 'O_PAVELE_DT' AND RDB$FIELD_NAME = 'ISSTUDENTS'))").toInt(),
              3);
    EXPECT_EQ(value("SELECT COUNT(*) FROM RDB$INDEX_SEGMENTS s JOIN RDB$INDICES i ON i.RDB$INDEX_NAME = s.RDB$INDEX_NAME "
                    "WHERE (i.RDB$RELATION_NAME = 'N_STUDPROGR' AND s.RDB$FIELD_NAME = 'KODS') "
                    "OR (i.RDB$RELATION_NAME = 'N_STUDKURSS' AND s.RDB$FIELD_NAME = 'KODS') "
                    "OR (i.RDB$RELATION_NAME = 'N_STUDENTS' AND s.RDB$FIELD_NAME = 'MAC_GADS')").toInt(),
              3);
    unit.rollback();
    c.close();
}

// A database without such rows gets no placeholder rows from the migration
// (the start-up makes them as before).
TEST(DetailKeysMigration, ANewDatabaseIsLeftWithoutPlaceholderRows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("new.fdb");
    kv::core::CreateDatabase(path);
    kv::db::Connection c;
    c.open(path);
    kv::db::Transaction tr(c, kv::db::Transaction::Access::ReadOnly);
    EXPECT_EQ(Query::scalar(tr, "SELECT (SELECT COUNT(*) FROM N_STUDENTS) + (SELECT COUNT(*) FROM N_STUDKURSS) "
                                "+ (SELECT COUNT(*) FROM N_STUDPROGR) FROM RDB$DATABASE").toInt(),
              0);
    tr.commit();
    c.close();
}

} // namespace
