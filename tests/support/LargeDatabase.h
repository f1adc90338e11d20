#pragma once

// Makes a database file larger by rows of its own: `rows` rows of 8,000
// characters each (about 8 KB a row) in a table the program never reads,
// so a test can put the file past a size it needs (a file-size limit, a
// small disk) while the database stays the college's. Header only.

#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include <QString>

namespace kv::test {

inline void AddBulkRows(const QString& file, int rows)
{
    kv::db::Connection c;
    c.open(file);
    {
        kv::db::UnitOfWork unit(c);
        kv::db::Query::execute(unit.transaction(), QStringLiteral("CREATE TABLE KV_SMAGS (T VARCHAR(8000))"));
        unit.commit();
    }
    kv::db::UnitOfWork unit(c);
    kv::db::Query::execute(unit.transaction(),
                           QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO "
                                          "BEGIN INSERT INTO KV_SMAGS VALUES (LPAD('', 8000, UUID_TO_CHAR(GEN_UUID()))); "
                                          "I = I + 1; END END")
                               .arg(rows));
    unit.commit();
    c.close();
}

} // namespace kv::test
