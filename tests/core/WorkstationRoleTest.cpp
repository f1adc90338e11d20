// A college's database on the Firebird server, set up as the README says
// (scripts/server-setup): a member with the workstation role works in the
// program's tables and can do nothing more there. What a database holds (a
// trigger, a procedure) runs in every session that reaches it, the owner's
// upgrade among them, so no member may put anything there, change what the
// program put there, or take more rights than the role's.
#include "ProgramRun.h"
#include "platform/db/Query.h"
#include "support/QStringPrinting.h"
#include "support/ServerUser.h"
#include "support/TestSupport.h"

#include <QProcess>

#include <ibase.h>

#include <optional>

namespace {

using kv::db::Query;

class WorkstationRole : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        onServer = true;
        openSession = false;
        DbTest::SetUp();
        if (IsSkipped())
            return;
        database = kv::test::testServer() + u':' + tempPath(QStringLiteral("STUDENTS.FDB"));
        dictionaries = kv::test::testServer() + u':' + tempPath(QStringLiteral("KALTEP.FDB"));
    }
    void TearDown() override
    {
        DbTest::TearDown();
        other.reset();
        member.reset();
    }

    // scripts/server-setup DATABASE, run by the owner.
    void serverSetup() const
    {
        QProcess setup;
        setup.setProcessEnvironment(kv::test::serverOwnerEnvironment(tempPath(QStringLiteral("ipasnieks"))));
        setup.start(kv::test::sourcePath(QStringLiteral("scripts/server-setup")), {database});
        ASSERT_TRUE(kv::test::WaitStarted(setup));
        ASSERT_TRUE(kv::test::WaitFinished(setup));
        ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardOutput().toStdString()
                                       << setup.readAllStandardError().toStdString();
    }

    // What the database holds of its structure and its rights, as its owner
    // reads it: every row of the engine's tables that describe them, the
    // values of the program's generators and the database's backup state.
    QStringList structure(const QString& name) const
    {
        static const char* const described[] = {
            "RDB$DATABASE", "RDB$RELATIONS", "RDB$RELATION_FIELDS", "RDB$FIELDS", "RDB$FORMATS",
            "RDB$INDICES", "RDB$INDEX_SEGMENTS", "RDB$RELATION_CONSTRAINTS", "RDB$REF_CONSTRAINTS",
            "RDB$CHECK_CONSTRAINTS", "RDB$TRIGGERS", "RDB$PROCEDURES", "RDB$PROCEDURE_PARAMETERS",
            "RDB$FUNCTIONS", "RDB$FUNCTION_ARGUMENTS", "RDB$PACKAGES", "RDB$GENERATORS", "RDB$EXCEPTIONS",
            "RDB$CHARACTER_SETS", "RDB$COLLATIONS", "RDB$ROLES", "RDB$USER_PRIVILEGES", "RDB$SECURITY_CLASSES",
            "RDB$AUTH_MAPPING", "RDB$FILES", "RDB$DEPENDENCIES", "RDB$VIEW_RELATIONS", "RDB$FILTERS",
        };
        kv::db::Connection c;
        c.open(name, connectionOptions());
        kv::db::UnitOfWork unit(c);
        QStringList out;
        const auto rowsOf = [&](const QString& what, const QString& sql) {
            for (const QVariantList& row : Query::select(unit.transaction(), sql).rows) {
                QStringList cells;
                for (const QVariant& v : row)
                    cells << (v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                   : v.toString());
                out << what + QStringLiteral(": ") + cells.join(u'|');
            }
        };
        for (const char* table : described)
            rowsOf(QString::fromLatin1(table), QStringLiteral("SELECT * FROM %1").arg(QLatin1String(table)));
        for (const QVariantList& row : Query::select(unit.transaction(), QStringLiteral(
                 "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0")).rows) {
            const QString generator = row[0].toString();
            rowsOf(generator, QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE").arg(generator));
        }
        rowsOf(QStringLiteral("MON$DATABASE"), QStringLiteral("SELECT MON$BACKUP_STATE, MON$SHUTDOWN_MODE FROM MON$DATABASE"));
        unit.commit();
        c.close();
        out.sort();
        return out;
    }

    QString database, dictionaries;
    std::optional<kv::test::ServerUser> member, other;
};

// The server's refusal for want of a right: a privilege missing, not the
// owner or an administrator, no grant or admin option on what is granted,
// not a member of the role granted, not the grantor of what is revoked.
bool refusedForWantOfARight(const kv::db::DbError& e)
{
    // the engine's codes for a grant refused so that its public header does
    // not name: no grant option on a table's privilege (two wordings), on a
    // right to change the structure, on another object's privilege; not the
    // grantor of what is revoked
    constexpr qint64 noGrantOptionOnTable = 336068781, noPrivilegeWithGrantOption = 336068782,
                     noGrantOptionOnStructure = 336068907, noGrantOptionOnObject = 336068908,
                     notTheGrantor = 336068854;
    for (const qint64 code : {qint64(isc_no_priv), qint64(isc_dyn_no_priv), qint64(isc_adm_task_denied),
                              qint64(isc_grant_nopriv), qint64(isc_grant_nopriv_on_base), qint64(isc_dsql_cant_grant_option),
                              qint64(isc_dyn_no_grant_admin_opt), qint64(isc_dyn_user_not_role_member),
                              noGrantOptionOnTable, noPrivilegeWithGrantOption, noGrantOptionOnStructure,
                              noGrantOptionOnObject, notTheGrantor})
        if (e.hasCode(code))
            return true;
    return false;
}

QString codesOf(const kv::db::DbError& e)
{
    QStringList out;
    for (const qint64 code : e.codes())
        out << QString::number(code);
    return out.join(u' ');
}

// What stands in `after` and not in `before`, and the other way round.
QString differences(const QStringList& before, const QStringList& after)
{
    QStringList out;
    for (const QString& line : after)
        if (!before.contains(line))
            out << QStringLiteral("+ ") + line;
    for (const QString& line : before)
        if (!after.contains(line))
            out << QStringLiteral("- ") + line;
    return out.join(u'\n');
}

} // namespace

// In the database and in the list generator's dictionaries beside it, a
// member logged in with the workstation role tries, statement by statement,
// to add a trigger (the database's, a table's), a procedure, function,
// package, table or anything else of its own, to change or drop any of the
// program's, and to grant itself or others more than the role: the server
// refuses every one of them for want of a right, and neither database has
// changed in anything that describes its structure or its rights.
TEST_F(WorkstationRole, AMemberCanAddOrChangeNothingOfTheProgramsNorGrantItselfMore)
{
    // The database and its dictionaries as scripts/server-setup makes them;
    // two members given the role in the database, and in the dictionaries
    // by the script's next run.
    ASSERT_NO_FATAL_FAILURE(serverSetup());
    member.emplace(database, connectionOptions(), QStringLiteral("KV_DARBS"), QStringLiteral("Darbs-1"));
    other.emplace(database, connectionOptions(), QStringLiteral("KV_CITS"), QStringLiteral("Cits-1"));
    ASSERT_NO_FATAL_FAILURE(serverSetup());
    const QString self = member->name();
    const QString another = other->name();
    const struct {
        const char* what;
        QString database;
        QString table; // one of the program's tables there; its trigger "<table>_BI", its generator "<table>GEN"
    } places[] = {
        {"the database", database, QStringLiteral("N_STUDENTS")},
        {"the dictionaries", dictionaries, QStringLiteral("D_STUDENTS")},
    };
    // %1 the table, %2 its trigger, %3 its generator, %4 its primary key's
    // index, %5 the member, %6 another member, %7 a file in the test's
    // folder; the program's procedures, functions and exceptions stand in
    // the database alone.
    const struct {
        const char* statement;
        bool databaseAlone = false;
    } statements[] = {
        // triggers of its own: the database's and a table's
        {"CREATE TRIGGER KV_X_CONNECT ON CONNECT AS BEGIN END"},
        {"CREATE TRIGGER KV_X_DISCONNECT ON DISCONNECT AS BEGIN END"},
        {"CREATE TRIGGER KV_X_START ON TRANSACTION START AS BEGIN END"},
        {"CREATE TRIGGER KV_X_COMMIT ON TRANSACTION COMMIT AS BEGIN END"},
        {"CREATE TRIGGER KV_X_DDL BEFORE ANY DDL STATEMENT AS BEGIN END"},
        {"CREATE TRIGGER KV_X_TABLE FOR %1 BEFORE INSERT AS BEGIN END"},
        {"CREATE TRIGGER KV_X_TABLE AFTER UPDATE ON %1 AS BEGIN END"},
        {"CREATE TRIGGER KV_X_VERSION FOR KV_SCHEMA_VERSION BEFORE DELETE AS BEGIN END", true},
        // the program's triggers
        {"CREATE OR ALTER TRIGGER %2 FOR %1 BEFORE INSERT AS BEGIN END"},
        {"RECREATE TRIGGER %2 FOR %1 BEFORE INSERT AS BEGIN END"},
        {"ALTER TRIGGER %2 AS BEGIN END"},
        {"ALTER TRIGGER %2 INACTIVE"},
        {"DROP TRIGGER %2"},
        // objects of its own
        {"CREATE PROCEDURE KV_X_PROCEDURE AS BEGIN END"},
        {"CREATE FUNCTION KV_X_FUNCTION RETURNS INTEGER AS BEGIN RETURN 1; END"},
        {"DECLARE EXTERNAL FUNCTION KV_X_UDF RETURNS INTEGER BY VALUE ENTRY_POINT 'IB_UDF_abs' MODULE_NAME 'ib_udf'"},
        {"CREATE PACKAGE KV_X_PACKAGE AS BEGIN PROCEDURE P; END"},
        {"CREATE TABLE KV_X_TABLE (A INTEGER)"},
        {"CREATE GLOBAL TEMPORARY TABLE KV_X_TEMPORARY (A INTEGER)"},
        {"CREATE VIEW KV_X_VIEW AS SELECT ISN FROM %1"},
        {"CREATE SEQUENCE KV_X_SEQUENCE"},
        {"CREATE EXCEPTION KV_X_EXCEPTION 'x'"},
        {"CREATE DOMAIN KV_X_DOMAIN INTEGER"},
        {"CREATE COLLATION KV_X_COLLATION FOR WIN1257 FROM WIN1257_LV"},
        {"CREATE ROLE KV_X_ROLE"},
        {"CREATE INDEX KV_X_INDEX ON %1 (ISN)"},
        {"EXECUTE BLOCK AS BEGIN EXECUTE STATEMENT 'CREATE TABLE KV_X_BLOCK (A INTEGER)'; END"},
        // the program's tables, generators and indices
        {"ALTER TABLE %1 ADD KV_X INTEGER"},
        {"ALTER TABLE %1 ALTER COLUMN ISN POSITION 2"},
        {"RECREATE TABLE %1 (A INTEGER)"},
        {"DROP TABLE %1"},
        {"COMMENT ON TABLE %1 IS 'x'"},
        {"ALTER SEQUENCE %3 RESTART WITH 0"},
        {"SET GENERATOR %3 TO 0"},
        {"DROP SEQUENCE %3"},
        {"ALTER INDEX %4 INACTIVE"},
        {"SET STATISTICS INDEX %4"},
        {"DROP INDEX %4"},
        // the program's procedures, functions and exceptions
        {"CREATE OR ALTER PROCEDURE KV_LIMBS_MUL AS BEGIN END", true},
        {"ALTER PROCEDURE KV_LIMBS_MUL AS BEGIN END", true},
        {"RECREATE PROCEDURE KV_LIMBS_MUL AS BEGIN END", true},
        {"DROP PROCEDURE KV_PAVOUT_TOTALS", true},
        {"CREATE OR ALTER FUNCTION KV_MIKRO RETURNS INTEGER AS BEGIN RETURN 1; END", true},
        {"DROP FUNCTION KV_LINE_AMOUNT", true},
        {"ALTER EXCEPTION KV_IR_ATSAUCES 'x'", true},
        {"DROP EXCEPTION KV_IR_ATSAUCES", true},
        // the database itself, its character set and the engine's own tables
        {"ALTER DATABASE SET DEFAULT CHARACTER SET UTF8"},
        {"ALTER DATABASE ADD DIFFERENCE FILE '%7.delta'"},
        {"ALTER DATABASE BEGIN BACKUP"},
        {"ALTER DATABASE SET LINGER TO 60"},
        {"CREATE SHADOW 1 '%7.shadow'"},
        {"ALTER CHARACTER SET WIN1257 SET DEFAULT COLLATION WIN1257"},
        {"CREATE MAPPING KV_X_MAPPING USING ANY PLUGIN FROM ANY USER TO ROLE RDB$ADMIN"},
        {"ALTER ROLE RDB$ADMIN SET AUTO ADMIN MAPPING"},
        {"DROP ROLE KOLVARA_DARBS"},
        {"UPDATE RDB$TRIGGERS SET RDB$TRIGGER_INACTIVE = 1"},
        {"UPDATE RDB$DATABASE SET RDB$DESCRIPTION = 'x'"},
        {"DELETE FROM RDB$USER_PRIVILEGES"},
        // rights beyond the role's
        {"GRANT ALL ON %1 TO %5"},
        {"GRANT SELECT ON %1 TO PUBLIC"},
        {"GRANT UPDATE ON %1 TO %6 WITH GRANT OPTION"},
        {"GRANT KOLVARA_DARBS TO PUBLIC"},
        {"GRANT KOLVARA_DARBS TO %5 WITH ADMIN OPTION"},
        {"GRANT RDB$ADMIN TO %5"},
        {"ALTER USER %5 GRANT ADMIN ROLE"},
        {"GRANT CREATE TABLE TO %5"},
        {"GRANT CREATE PROCEDURE TO %5"},
        {"GRANT ALTER ANY TABLE TO %5"},
        {"GRANT ALTER DATABASE TO %5"},
        {"GRANT EXECUTE ON PROCEDURE KV_LIMBS_MUL TO PUBLIC", true},
        {"REVOKE KOLVARA_DARBS FROM %6"},
    };
    // the member logs in with the workstation role, as the program does, and
    // naming the administrators' role, which gives no role at all
    const struct {
        QString role, roleHeld;
    } logins[] = {
        {QStringLiteral("KOLVARA_DARBS"), QStringLiteral("KOLVARA_DARBS")},
        {QStringLiteral("RDB$ADMIN"), QStringLiteral("NONE")},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.what);
        const QStringList before = structure(place.database);
        QString primaryKey;
        {
            kv::db::Connection owner;
            owner.open(place.database, connectionOptions());
            kv::db::UnitOfWork unit(owner);
            primaryKey = Query::scalar(unit.transaction(), QStringLiteral(
                "SELECT TRIM(RDB$INDEX_NAME) FROM RDB$RELATION_CONSTRAINTS WHERE RDB$RELATION_NAME = :T "
                "AND RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'"), {{QStringLiteral("T"), place.table}}).toString();
            unit.commit();
            owner.close();
        }
        ASSERT_FALSE(primaryKey.isEmpty());
        const QStringList fill = {place.table, place.table + QStringLiteral("_BI"), place.table + QStringLiteral("GEN"),
                                  primaryKey, self, another, tempPath(QStringLiteral("kv_x"))};

        for (const auto& login : logins) {
            SCOPED_TRACE(login.role.toStdString());
            kv::db::Connection c;
            c.open(place.database, {self, member->password(), login.role});
            {
                kv::db::UnitOfWork unit(c);
                EXPECT_EQ(Query::scalar(unit.transaction(), QStringLiteral("SELECT CURRENT_ROLE FROM RDB$DATABASE")).toString(),
                          login.roleHeld);
                unit.commit();
            }
            for (const auto& s : statements) {
                if (s.databaseAlone && place.database != database)
                    continue;
                QString sql = QString::fromLatin1(s.statement);
                for (int i = 0; i < fill.size(); ++i)
                    sql.replace(u'%' + QString::number(i + 1), fill[i]);
                try {
                    kv::db::UnitOfWork unit(c);
                    Query::execute(unit.transaction(), sql);
                    unit.commit();
                    ADD_FAILURE() << "the server let the member do: " << sql.toStdString();
                } catch (const kv::db::DbError& e) {
                    EXPECT_TRUE(refusedForWantOfARight(e)) << sql.toStdString() << "\nrefused otherwise: "
                                                           << e.serverText().toStdString() << " ("
                                                           << codesOf(e).toStdString() << ')';
                }
            }
            c.close();
        }
        const QStringList after = structure(place.database);
        EXPECT_TRUE(before == after) << differences(before, after).toStdString();
    }
}
