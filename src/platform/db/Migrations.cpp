#include "platform/db/Migrations.h"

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

void runDdl(Connection& c, const QString& sql)
{
    Transaction tr(c);
    Query q(tr, sql);
    q.exec();
    tr.commit();
}

void ensureVersionTable(Connection& c)
{
    Transaction tr(c);
    const QVariant exists = Query::scalar(tr,
        QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'KV_SCHEMA_VERSION'"));
    tr.commit();
    if (exists.toInt() == 0)
        runDdl(c, QStringLiteral("CREATE TABLE KV_SCHEMA_VERSION (NR INTEGER NOT NULL PRIMARY KEY, "
                                 "NAME VARCHAR(100), APPLIED TIMESTAMP DEFAULT CURRENT_TIMESTAMP)"));
}

void ensureKeyTriggers(Connection& c)
{
    Transaction tr(c);
    const RowSet tables = Query::select(tr, QStringLiteral(
        "SELECT TRIM(r.RDB$RELATION_NAME) FROM RDB$RELATIONS r "
        "JOIN RDB$RELATION_FIELDS f ON f.RDB$RELATION_NAME = r.RDB$RELATION_NAME AND f.RDB$FIELD_NAME = 'ISN' "
        "WHERE COALESCE(r.RDB$SYSTEM_FLAG, 0) = 0 AND r.RDB$VIEW_BLR IS NULL "
        "AND NOT EXISTS (SELECT 1 FROM RDB$TRIGGERS t WHERE t.RDB$TRIGGER_NAME = TRIM(r.RDB$RELATION_NAME) || '_BI')"));
    const RowSet gens = Query::select(tr, QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS"));
    tr.commit();
    QStringList known;
    for (const auto& r : gens.rows)
        known << r[0].toString();
    for (const auto& r : tables.rows) {
        const QString t = r[0].toString();
        static const QRegularExpression ident(QStringLiteral("^[A-Z0-9_]+$"));
        if (!ident.match(t).hasMatch())
            continue;
        const QString gen = t + QStringLiteral("GEN");
        if (!known.contains(gen))
            runDdl(c, QStringLiteral("CREATE SEQUENCE %1").arg(gen));
        // A row sent without a key (or with 0) takes the next value; a fixed
        // key (placeholder 1, settings 10) is kept and moves the generator past it.
        runDdl(c, QStringLiteral(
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

} // namespace

QList<int> appliedMigrations(Connection& c)
{
    ensureVersionTable(c);
    Transaction tr(c);
    const RowSet rs = Query::select(tr, QStringLiteral("SELECT NR FROM KV_SCHEMA_VERSION ORDER BY NR"));
    tr.commit();
    QList<int> out;
    for (const auto& r : rs.rows)
        out << r[0].toInt();
    return out;
}

QList<int> applyMigrations(Connection& c, const QList<Migration>& migrations)
{
    const QList<int> done = appliedMigrations(c);
    QList<int> applied;
    for (const Migration& m : migrations) {
        if (done.contains(m.number))
            continue;
        for (const QString& stmt : splitScript(m.sql)) {
            try {
                runDdl(c, stmt);
            } catch (const DbError& e) {
                throw DbError(QStringLiteral("Migrācija %1_%2: %3").arg(m.number, 4, 10, QChar(u'0')).arg(m.name, e.serverText()),
                              e.codes(), e.sqlCode(), stmt);
            }
        }
        ensureKeyTriggers(c);
        Transaction tr(c);
        Query::execute(tr, QStringLiteral("INSERT INTO KV_SCHEMA_VERSION (NR, NAME) VALUES (:NR, :NAME)"),
                       {{QStringLiteral("NR"), m.number}, {QStringLiteral("NAME"), m.name}});
        tr.commit();
        applied << m.number;
    }
    ensureKeyTriggers(c);
    return applied;
}

} // namespace kv::db
