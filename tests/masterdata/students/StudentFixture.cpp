/*
 * Builds the starting data for the student register tests and gives them short calls for adding
 * rows, reading them back and making pictures. SetUp leaves the keys of one programme and one
 * district in the fixture's fields, and a student added without a programme gets one found by
 * query, so SetUp must have run first. The insert helpers return the new row's key for use in
 * later calls. The organisation name and the acting user go into the shared session object, not
 * into the fixture.
 */
#include "masterdata/students/StudentFixture.h"

#include "core/Placeholders.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "support/TestRows.h"

#include <QBuffer>
#include <QFile>

namespace kv::test {

using kv::db::Query;

void StudentDbTest::SetUp()
{
    DbTest::SetUp();
    committed([](kv::db::Transaction& tr) { kv::core::EnsurePlaceholderRows(tr); });
    exec(QStringLiteral("INSERT INTO N_ISI (ISN, ORGNOS) VALUES (10, 'Koledža')"));
    kv::core::MainFormDati().OrgName = QStringLiteral("Koledža");
    programme = addProgramme(QStringLiteral("Informācijas tehnoloģijas"), QStringLiteral("IT"));
    district = addDistrict(QStringLiteral("Rīga"));
    commit();
}

int StudentDbTest::addProgramme(const QString& name, const QString& shortName)
{
    return kv::test::DbTest::insertRow(QStringLiteral("INSERT INTO N_STUDPROGR (GNOS, INOS) VALUES (:G, :I) RETURNING ISN"),
        {{QStringLiteral("G"), name}, {QStringLiteral("I"), shortName}});
}

int StudentDbTest::addDistrict(const QString& name)
{
    return kv::test::DbTest::insertRow(QStringLiteral("INSERT INTO N_RAJONS (GNOS) VALUES (:G) RETURNING ISN"), {{QStringLiteral("G"), name}});
}

int StudentDbTest::addStudent(const QString& firstName, const QString& surname, const QVariantMap& more)
{
    QVariantMap values{{QStringLiteral("VARDS"), firstName}, {QStringLiteral("UZVARDS"), surname},
                       {QStringLiteral("KURSS"), 1}, {QStringLiteral("GRUPA"), QStringLiteral("A")},
                       {QStringLiteral("ISRAJONS"), 1}};
    // The query runs only when the caller names no programme. It takes the lowest key above 1, so
    // programmes a test adds after SetUp do not change the default.
    if (!more.contains(QStringLiteral("ISSTUDPROGR")))
        values.insert(QStringLiteral("ISSTUDPROGR"),
                      Query::scalar(kv::core::sessionTransaction(),
                                    QStringLiteral("SELECT MIN(ISN) FROM N_STUDPROGR WHERE ISN > 1")));
    // Runs last because QVariantMap::insert replaces an existing key: {"KURSS", 2} overrides the
    // default course 1, and an invalid QVariant turns a default into NULL.
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        values.insert(it.key(), it.value());
    return insertInto(QStringLiteral("N_STUDENTS"), values);
}

int StudentDbTest::addSemester(int programmeIsn, const QString& studyYear, int semester, const QString& name)
{
    // A programme key of 0 is bound as NULL.
    return kv::test::DbTest::insertRow(QStringLiteral("INSERT INTO N_SEMESTRI (ISSTUDPROGR, MACIBU_GADS, SEMESTRIS, GNOS) VALUES (:P, :Y, :S, :G) "
                       "RETURNING ISN"),
        {{QStringLiteral("P"), programmeIsn == 0 ? QVariant() : QVariant(programmeIsn)},
         {QStringLiteral("Y"), studyYear}, {QStringLiteral("S"), semester}, {QStringLiteral("G"), name}});
}

int StudentDbTest::count(const QString& table, const QString& where, const QVariantMap& params)
{
    // Table and condition are pasted into the statement, so values belong in params. The default
    // condition 1=1 keeps the WHERE clause valid.
    return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where), params).toInt();
}

QStringList StudentDbTest::logRows(const QString& table)
{
    const kv::db::RowSet rs = Query::select(kv::core::sessionTransaction(),
        QStringLiteral("SELECT TAUSTINS, NUMURS, ISN_BAZE, PIEZIMES FROM O_OPERACIJAS WHERE BAZE=:B ORDER BY ISN"),
        {{QStringLiteral("B"), table}});
    QStringList out;
    // A NULL column becomes empty text, so a row without a note ends in a bar.
    for (const QVariantList& r : rs.rows)
        out << QStringLiteral("%1|%2|%3|%4").arg(r[0].toString(), r[1].toString(), r[2].toString(), r[3].toString());
    return out;
}

void StudentDbTest::actAs(const QString& name, const QString& rights)
{
    auto& s = kv::core::MainFormDati();
    s.UserIsn = addUser(name, rights);
    s.UserName = name;
    s.UserRights = rights;
}

void StudentDbTest::commit()
{
}

QByteArray StudentDbTest::pictureBytes(const char* format, QColor colour, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(colour);
    QByteArray out;
    QBuffer b(&out);
    // QImage::save needs a device already open for writing; the buffer writes straight into out.
    b.open(QIODevice::WriteOnly);
    img.save(&b, format);
    return out;
}

QString StudentDbTest::pictureFile(const QString& name, const char* format, QColor colour)
{
    const QString path = tempPath(name);
    // The format alone decides the content, whatever extension the name has. The file is closed
    // when f goes out of scope, so the caller can open the path at once.
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(pictureBytes(format, colour));
    return path;
}

} // namespace kv::test
