#pragma once

#include "core/Placeholders.h"
#include "listgen/DictionaryDatabase.h"
#include "listgen/FieldDictionary.h"
#include "listgen/FilterGrid.h"
#include "listgen/ListChoices.h"
#include "support/TestSupport.h"

#include <QDate>
#include <vector>

// A main database with a small college and the dictionary database built by
// the program beside it. The placeholder rows are there, as the main
// window's start-up leaves them.
class ListGenTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        committed([](kv::db::Transaction& tr) { kv::core::EnsurePlaceholderRows(tr); });
        kv::listgen::OpenDictionaryDatabase(dict, tempPath(QStringLiteral("KALTEP.FDB")), connectionOptions());
    }
    void TearDown() override
    {
        dict.close();
        DbTest::TearDown();
    }

    kv::listgen::FieldDictionary load(const QString& table)
    {
        kv::listgen::FieldDictionary d;
        d.load(table, kv::listgen::DatabaseReader(dict.defaultTransaction()),
               [this](const QString& m) { errors << m; });
        return d;
    }

    int programme(const QString& name, const QString& code)
    {
        return insertRow(QStringLiteral("INSERT INTO N_STUDPROGR (GNOS, KODS) VALUES (:G, :K) RETURNING ISN"),
                         {{QStringLiteral("G"), name}, {QStringLiteral("K"), code}});
    }
    int district(const QString& name)
    {
        return insertRow(QStringLiteral("INSERT INTO N_RAJONS (GNOS) VALUES (:G) RETURNING ISN"), {{QStringLiteral("G"), name}});
    }
    int student(const QString& surname, const QString& name, int prog, int dist, int course, const QString& group)
    {
        return insertRow(QStringLiteral("INSERT INTO N_STUDENTS (UZVARDS, VARDS, ISSTUDPROGR, ISRAJONS, KURSS, GRUPA) "
                                        "VALUES (:U, :V, :P, :R, :K, :G) RETURNING ISN"),
                         {{QStringLiteral("U"), surname}, {QStringLiteral("V"), name}, {QStringLiteral("P"), prog},
                          {QStringLiteral("R"), dist}, {QStringLiteral("K"), course}, {QStringLiteral("G"), group}});
    }
    // Two programmes, two districts, five students.
    void college()
    {
        const int it = programme(QStringLiteral("Programmēšana"), QStringLiteral("41484"));
        const int acc = programme(QStringLiteral("Grāmatvedība"), QStringLiteral("41344"));
        const int riga = district(QStringLiteral("Rīga"));
        const int ogre = district(QStringLiteral("Ogres novads"));
        student(QStringLiteral("Ozols"), QStringLiteral("Jānis"), it, riga, 1, QStringLiteral("P1"));
        student(QStringLiteral("Bērziņa"), QStringLiteral("Anna"), it, ogre, 2, QStringLiteral("P2"));
        student(QStringLiteral("O'Neil"), QStringLiteral("Kate"), it, riga, 3, QStringLiteral("P2"));
        student(QStringLiteral("Čakste"), QStringLiteral("Ēriks"), acc, riga, 2, QStringLiteral("G2"));
        student(QStringLiteral("Kalniņš"), QStringLiteral("Pēteris"), acc, ogre, 1, QStringLiteral("G1"));
    }

    kv::db::Connection dict;
    QStringList errors;
};

// What the tests do to a list definition as a user would.
namespace kv::listgen::test {

// Ticks a field of the tree.
inline void tick(ListChoices& c, const FieldDictionary& d, const QString& name)
{
    const int n = d.findNode(name);
    ASSERT_GE(n, 0) << name.toStdString();
    c.toggleField(d.recOf(n));
}

inline void check(std::vector<Candidate>& list, const QString& name)
{
    for (Candidate& e : list)
        if (e.rec.FIELD_NAME == name)
            e.checked = true;
}

// A filter row on the field named so.
inline FilterRow cond(const FieldDictionary& d, const QString& name, const QString& op, const QString& value)
{
    FilterRow r;
    const int n = d.findNode(name);
    EXPECT_GE(n, 0) << name.toStdString();
    if (n >= 0) {
        r.rec = d.recOf(n);
        r.field = r.rec.FIELD_DESC;
    }
    r.op = op;
    r.value = value;
    return r;
}

// The line a saved definition ends with: a file without it was cut short.
inline const QByteArray DefinitionEnd = "/* SUM_AR_STARPSUM= */\r\n";

// The filter's rows as "title|operator|value".
inline QStringList rowTexts(const FilterGrid& g)
{
    QStringList out;
    for (const FilterRow& r : g.rows)
        out << r.field + "|" + r.op + "|" + r.value;
    return out;
}

// A marker row of the filter (OrMarker, OpenMarker, CloseMarker).
inline FilterRow marker(const QString& m)
{
    FilterRow r;
    r.op = m;
    return r;
}

} // namespace kv::listgen::test
