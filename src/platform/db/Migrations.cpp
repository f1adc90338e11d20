#include "platform/db/Migrations.h"

#include "platform/db/FbApi.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace kv::db {

QStringList splitScript(const QString& script)
{
    QStringList out;
    QString term = QStringLiteral(";");
    QString cur;
    const qsizetype n = script.size();
    static const QRegularExpression setTerm(QStringLiteral("^\\s*SET\\s+TERM\\s+(\\S+)\\s*$"),
                                            QRegularExpression::CaseInsensitiveOption);
    auto flush = [&]() {
        const QString s = cur.trimmed();
        cur.clear();
        if (s.isEmpty())
            return;
        const auto m = setTerm.match(s);
        if (m.hasMatch()) {
            term = m.captured(1);
            return;
        }
        out << s;
    };
    qsizetype i = 0;
    while (i < n) {
        const QChar c = script[i];
        if (c == u'\'' || c == u'"') {
            qsizetype j = i + 1;
            while (j < n && script[j] != c) ++j;
            cur += script.mid(i, j - i + 1);
            i = j + 1;
        } else if (c == u'-' && i + 1 < n && script[i + 1] == u'-') {
            qsizetype j = script.indexOf(u'\n', i);
            if (j < 0) j = n;
            i = j; // comments are dropped
        } else if (c == u'/' && i + 1 < n && script[i + 1] == u'*') {
            qsizetype j = script.indexOf(QStringLiteral("*/"), i + 2);
            j = j < 0 ? n : j + 2;
            cur += script.mid(i, j - i);
            i = j;
        } else if (script.mid(i, term.size()) == term) {
            flush();
            i += term.size();
        } else {
            cur += c;
            ++i;
        }
    }
    flush();
    return out;
}

QList<Migration> loadMigrations(const QString& folder)
{
    QList<Migration> list;
    static const QRegularExpression re(QStringLiteral("^(\\d+)_(.+)\\.sql$"));
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        const auto m = re.match(file);
        if (!m.hasMatch())
            continue;
        QFile f(dir.filePath(file));
        if (!f.open(QIODevice::ReadOnly))
            throw DbError(QStringLiteral("Nevar nolasīt %1").arg(file));
        list << Migration{m.captured(1).toInt(), m.captured(2), QString::fromUtf8(f.readAll())};
    }
    std::sort(list.begin(), list.end(), [](const Migration& a, const Migration& b) { return a.number < b.number; });
    return list;
}

namespace {

const QString kNotOurs = QStringLiteral("Šī nav Kolvaras datu bāze (tajā nav tabulas KV_SCHEMA_VERSION); tā netiek mainīta.");

bool isPlainName(const QString& name)
{
    static const QRegularExpression ident(QStringLiteral("^[A-Z][A-Z0-9_$]*$"));
    return ident.match(name).hasMatch();
}

QStringList names(Transaction& tr, const QString& sql)
{
    QStringList out;
    for (const auto& r : Query::select(tr, sql).rows)
        out << r[0].toString();
    return out;
}

void ensureKeyTriggers(Transaction& tr)
{
    const QStringList tables = names(tr, QStringLiteral(
        "SELECT TRIM(r.RDB$RELATION_NAME) FROM RDB$RELATIONS r "
        "JOIN RDB$RELATION_FIELDS f ON f.RDB$RELATION_NAME = r.RDB$RELATION_NAME AND f.RDB$FIELD_NAME = 'ISN' "
        "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND r.RDB$VIEW_BLR IS NULL "
        "AND NOT EXISTS (SELECT 1 FROM RDB$TRIGGERS t WHERE t.RDB$TRIGGER_NAME = TRIM(r.RDB$RELATION_NAME) || '_BI')"));
    const QStringList known = names(tr, QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS"));
    for (const QString& t : tables) {
        if (!isPlainName(t))
            continue;
        const QString gen = t + QStringLiteral("GEN");
        if (!known.contains(gen))
            Query::execute(tr, QStringLiteral("CREATE SEQUENCE %1").arg(gen));
        // A row sent without a key (or with 0) takes the next value; a fixed
        // key (placeholder 1, settings 10) is kept and moves the generator past it.
        Query::execute(tr, QStringLiteral(
            "CREATE TRIGGER %1_BI FOR %1 ACTIVE BEFORE INSERT POSITION 0 AS\n"
            "DECLARE VARIABLE skip BIGINT;\n"
            "BEGIN\n"
            "  IF (NEW.ISN IS NULL OR NEW.ISN <= 0) THEN\n"
            "    NEW.ISN = GEN_ID(%2, 1);\n"
            "  ELSE IF (NEW.ISN > GEN_ID(%2, 0)) THEN\n"
            "    skip = GEN_ID(%2, NEW.ISN - GEN_ID(%2, 0));\n"
            "END").arg(t, gen));
    }
}

// Grants the workstation role (once it exists) whatever it lacks, so tables
// and generators of later migrations are covered too.
void grantWorkstationRole(Transaction& tr)
{
    const QString role = QString::fromLatin1(kWorkstationRole);
    if (Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM RDB$ROLES WHERE RDB$ROLE_NAME = :R"),
                      {{QStringLiteral("R"), role}}).toInt() == 0)
        return;
    const QVariantMap r{{QStringLiteral("R"), role}};
    auto missing = [&](const QString& objects, int type, const QString& privilege) {
        QStringList out;
        for (const auto& row : Query::select(tr, objects + QStringLiteral(
                 " AND NOT EXISTS (SELECT 1 FROM RDB$USER_PRIVILEGES p WHERE p.RDB$USER = :R AND p.RDB$USER_TYPE = 13 "
                 "AND p.RDB$RELATION_NAME = o.NAME AND p.RDB$OBJECT_TYPE = %1 AND p.RDB$PRIVILEGE = '%2')")
                 .arg(type).arg(privilege), r).rows) {
            const QString name = row[0].toString();
            if (isPlainName(name))
                out << name;
        }
        return out;
    };
    const QString tables = QStringLiteral(
        "SELECT o.NAME FROM (SELECT TRIM(RDB$RELATION_NAME) AS NAME, RDB$SYSTEM_FLAG AS SYS FROM RDB$RELATIONS) o "
        "WHERE COALESCE(o.SYS, 0) = 0");
    for (const QString& t : missing(tables, 0, QStringLiteral("D")))
        Query::execute(tr, QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE, REFERENCES ON %1 TO ROLE %2").arg(t, role));
    const QString generators = QStringLiteral(
        "SELECT o.NAME FROM (SELECT TRIM(RDB$GENERATOR_NAME) AS NAME, RDB$SYSTEM_FLAG AS SYS FROM RDB$GENERATORS) o "
        "WHERE COALESCE(o.SYS, 0) = 0");
    for (const QString& g : missing(generators, 14, QStringLiteral("G")))
        Query::execute(tr, QStringLiteral("GRANT USAGE ON SEQUENCE %1 TO ROLE %2").arg(g, role));
    const QString procedures = QStringLiteral(
        "SELECT o.NAME FROM (SELECT TRIM(RDB$PROCEDURE_NAME) AS NAME, RDB$SYSTEM_FLAG AS SYS FROM RDB$PROCEDURES "
        "WHERE RDB$PACKAGE_NAME IS NULL) o WHERE COALESCE(o.SYS, 0) = 0");
    for (const QString& p : missing(procedures, 5, QStringLiteral("X")))
        Query::execute(tr, QStringLiteral("GRANT EXECUTE ON PROCEDURE %1 TO ROLE %2").arg(p, role));
    const QString functions = QStringLiteral(
        "SELECT o.NAME FROM (SELECT TRIM(RDB$FUNCTION_NAME) AS NAME, RDB$SYSTEM_FLAG AS SYS FROM RDB$FUNCTIONS "
        "WHERE RDB$PACKAGE_NAME IS NULL AND RDB$MODULE_NAME IS NULL) o WHERE COALESCE(o.SYS, 0) = 0");
    for (const QString& f : missing(functions, 15, QStringLiteral("X")))
        Query::execute(tr, QStringLiteral("GRANT EXECUTE ON FUNCTION %1 TO ROLE %2").arg(f, role));
    const QString exceptions = QStringLiteral(
        "SELECT o.NAME FROM (SELECT TRIM(RDB$EXCEPTION_NAME) AS NAME, RDB$SYSTEM_FLAG AS SYS FROM RDB$EXCEPTIONS) o "
        "WHERE COALESCE(o.SYS, 0) = 0");
    for (const QString& e : missing(exceptions, 7, QStringLiteral("G")))
        Query::execute(tr, QStringLiteral("GRANT USAGE ON EXCEPTION %1 TO ROLE %2").arg(e, role));
}

} // namespace

bool hasSchemaVersion(Connection& c)
{
    Transaction tr(c, Transaction::Access::ReadOnly);
    return Query::scalar(tr, QStringLiteral(
        "SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'KV_SCHEMA_VERSION'")).toInt() > 0;
}

void createSchemaVersionTable(Connection& c)
{
    Transaction tr(c);
    Query::execute(tr, QStringLiteral("CREATE TABLE KV_SCHEMA_VERSION (NR INTEGER NOT NULL PRIMARY KEY, "
                                      "NAME VARCHAR(100), APPLIED TIMESTAMP DEFAULT CURRENT_TIMESTAMP)"));
    tr.commit();
}

QList<int> appliedMigrations(Connection& c)
{
    if (!hasSchemaVersion(c))
        return {};
    Transaction tr(c, Transaction::Access::ReadOnly);
    QList<int> out;
    for (const auto& r : Query::select(tr, QStringLiteral("SELECT NR FROM KV_SCHEMA_VERSION ORDER BY NR")).rows)
        out << r[0].toInt();
    return out;
}

QList<Migration> pendingMigrations(Connection& c, const QList<Migration>& migrations)
{
    const QList<int> done = appliedMigrations(c);
    QList<Migration> out;
    for (const Migration& m : migrations)
        if (!done.contains(m.number))
            out << m;
    return out;
}

bool isPermissionError(const DbError& error)
{
    return error.hasCode(isc_no_priv) || error.hasCode(isc_dyn_no_priv);
}

bool isInUseByAnotherProcess(const DbError& error)
{
    return error.hasCode(isc_already_opened);
}

QList<int> applyMigrations(Connection& c, const QList<Migration>& migrations, const MigrationOptions& options)
{
    if (!hasSchemaVersion(c))
        throw DbError(kNotOurs);
    QList<int> applied;
    for (const Migration& m : pendingMigrations(c, migrations)) {
        Transaction tr(c);
        const QStringList statements = splitScript(m.sql);
        QString current;
        try {
            for (int i = 0; i < statements.size(); ++i) {
                if (options.beforeStatement)
                    options.beforeStatement(m, i);
                current = statements[i];
                Query::execute(tr, current);
            }
            current.clear();
            ensureKeyTriggers(tr);
            grantWorkstationRole(tr);
            Query::execute(tr, QStringLiteral("INSERT INTO KV_SCHEMA_VERSION (NR, NAME) VALUES (:NR, :NAME)"),
                           {{QStringLiteral("NR"), m.number}, {QStringLiteral("NAME"), m.name}});
            tr.commit();
        } catch (const DbError& e) {
            tr.rollback();
            throw DbError(QStringLiteral("Migrācija %1_%2: %3").arg(m.number, 4, 10, QChar(u'0')).arg(m.name, e.serverText()),
                          e.codes(), e.sqlCode(), current.isEmpty() ? e.statement() : current);
        }
        applied << m.number;
    }
    return applied;
}

} // namespace kv::db
