#include "core/Schema.h"
#include "platform/db/Migrations.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using kv::core::CreateDatabaseFromPrebuilt;

namespace {

QList<int> appliedIn(const QString& file)
{
    kv::db::Connection c;
    c.open(file);
    const QList<int> applied = kv::db::appliedMigrations(c);
    c.close();
    return applied;
}

QList<int> allNumbers()
{
    QList<int> out;
    for (const kv::db::Migration& m : kv::db::loadMigrations(QStringLiteral(":/migrations")))
        out << m.number;
    return out;
}

} // namespace

// The first start copies the build's empty database: the copy has every
// migration, belongs to its user alone and leaves no building file behind.
TEST(PrebuiltDatabase, ACopyOfThePrebuiltDatabaseIsComplete)
{
    QTemporaryDir dir;
    const QString target = dir.filePath("STUDENTS.FDB");
    ASSERT_TRUE(CreateDatabaseFromPrebuilt(kv::test::templateDatabase(), target));
    EXPECT_EQ(appliedIn(target), allNumbers());
    EXPECT_EQ(QFileInfo(target).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    EXPECT_FALSE(QFileInfo::exists(target + ".veido"));
    EXPECT_THROW(CreateDatabaseFromPrebuilt(kv::test::templateDatabase(), target), kv::db::DbError)
        << "an existing database is never overwritten";
}

// A prebuilt database older than the program (left beside a newer one) is
// copied as it is, and the upgrade the login runs on every database
// completes it; a missing file or one that is no Firebird database is not
// used, and nothing is left where the database was to be.
TEST(PrebuiltDatabase, AnOlderOneIsCompletedByTheUpgradeAndAnUnusableOneIsRefused)
{
    QTemporaryDir dir;
    const QList<kv::db::Migration> migrations = kv::db::loadMigrations(QStringLiteral(":/migrations"));
    const QString older = dir.filePath("older.fdb");
    kv::db::Connection::createDatabase(older, {}, false);
    {
        kv::db::Connection c;
        c.open(older);
        kv::db::createSchemaVersionTable(c);
        kv::db::applyMigrations(c, migrations.mid(0, migrations.size() - 2));
        c.close();
    }
    const QString copied = dir.filePath("COPIED.FDB");
    ASSERT_TRUE(CreateDatabaseFromPrebuilt(older, copied));
    EXPECT_EQ(appliedIn(copied).size(), migrations.size() - 2);
    {
        kv::db::Connection c;
        c.open(copied);
        ASSERT_TRUE(kv::core::IsKolvaraDatabase(c));
        EXPECT_EQ(kv::core::UpgradeDatabase(c).size(), 2);
        c.close();
    }
    EXPECT_EQ(appliedIn(copied), allNumbers());

    QFile garbage(dir.filePath("garbage.fdb"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();
    for (const QString& prebuilt : {dir.filePath("missing.fdb"), garbage.fileName(), dir.path()}) {
        SCOPED_TRACE(prebuilt.toStdString());
        const QString target = dir.filePath("NEW.FDB");
        EXPECT_FALSE(CreateDatabaseFromPrebuilt(prebuilt, target));
        EXPECT_FALSE(QFileInfo::exists(target));
        EXPECT_FALSE(QFileInfo::exists(target + ".veido"));
    }
}
