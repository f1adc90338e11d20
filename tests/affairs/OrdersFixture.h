/*
 * Gives order tests a database holding a small college, with helpers that insert students, order
 * kinds and orders and read rows back. SetUp runs the base fixture first, then fixes the clock and
 * the user and stores the programmes and semesters whose keys student() uses as defaults. A test
 * makes a kind, passes its key to order() with the students' keys, and checks the outcome with
 * row() and count().
 */
#pragma once

#include "core/Placeholders.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "support/QStringPrinting.h"
#include "support/TestRows.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QStringList>
#include <QVariantMap>
#include <ostream>

namespace kv::affairs::test {

using kv::test::insertInto;

// A small college for the orders register: settings row, two programmes,
// two semesters, students added by each test; ADMIN is user 7.
class OrdersTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip raised in the base SetUp only returns from that function, so it is asked for here
        // before any insert runs.
        if (IsSkipped())
            return;
        kv::clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
        kv::core::MainFormDati().UserIsn = 7;
        committed([](kv::db::Transaction& tr) { kv::core::EnsurePlaceholderRows(tr); });
        exec("INSERT INTO N_ISI (ISN, ORGNOS, DIREKT_FIO, DIREKTAMATS, PAVNR_PREFIX, PAVNR_COUNTER) "
             "VALUES (10, 'Rīgas koledža', 'Jānis Bērziņš', 'Direktors', 'R-', 15)");
        progA = insertInto("N_STUDPROGR", {{"GNOS", "Datorsistēmas"}, {"INOS", "DS"}});
        progB = insertInto("N_STUDPROGR", {{"GNOS", "Grāmatvedība"}, {"INOS", "GR"}});
        sem1 = insertInto("N_SEMESTRI", {{"MACIBU_GADS", "2026/2027"}, {"SEMESTRIS", 1}, {"GNOS", "Rudens"}});
        sem2 = insertInto("N_SEMESTRI", {{"MACIBU_GADS", "2026/2027"}, {"SEMESTRIS", 2}, {"GNOS", "Pavasaris"}});
    }
    void TearDown() override
    {
        // The fixed time is not held by the fixture, so without this it would carry over into the
        // next test.
        kv::clock::reset();
        DbTest::TearDown();
    }

    int student(const QString& first, const QString& last, QVariantMap more = {}) const
    {
        QVariantMap v{{"VARDS", first}, {"UZVARDS", last}, {"PERS_KODS", "010203-12345"}, {"ISSTUDPROGR", progA},
                      {"KURSS", 1}, {"GRUPA", "DS-1"}, {"ISSEMESTRIS", sem1}, {"MAC_GADS", "2025/2026"},
                      {"AKAD_ATV", 0}, {"STUDIJU_FINANSEJUMS", 1}};
        // insert() replaces the value of a key already there: {"KURSS", 2} turns the default 1
        // into 2, and columns not named keep their defaults.
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            v.insert(it.key(), it.value());
        return insertInto("N_STUDENTS", v);
    }
    // An order kind with the given flags set to "T".
    static int kind(const QStringList& flags, const QString& name = QStringLiteral("Rīkojums"))
    {
        QVariantMap v{{"GNOS", name}};
        for (const QString& f : flags)
            v.insert(f, "T");
        return insertInto("N_PAVELES", v);
    }
    // An unsigned order of the kind with the given header values and students.
    static int order(int kindIsn, const QList<int>& students, QVariantMap header = {}, const QString& number = "R-1",
                     const QDate& date = QDate(2026, 12, 1))
    {
        header.insert("ISPAVELE", kindIsn > 0 ? QVariant(kindIsn) : QVariant()); // 0: no kind
        header.insert("NUMURS", number);
        header.insert("DATUMS", date);
        // A test can pass its own DZESTS; the kind, number and date above overwrite whatever the
        // header map held.
        if (!header.contains("DZESTS"))
            header.insert("DZESTS", 0);
        const int hd = insertInto("O_PAVELE_HD", header);
        for (int s : students)
            insertInto("O_PAVELE_DT", {{"ISPAVELE_HD", hd}, {"ISSTUDENTS", s}, {"DZESTS", 0}});
        return hd;
    }
    // Column name to value for the row with this key; an empty map when there is none. The table
    // name cannot be bound, so it goes into the text.
    static QVariantMap row(const QString& table, int isn)
    {
        const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(),
            QStringLiteral("SELECT * FROM %1 WHERE ISN = :ISN").arg(table), {{"ISN", isn}});
        QVariantMap m;
        if (!rs.isEmpty())
            for (int i = 0; i < rs.columns.size(); ++i)
                m.insert(rs.columns[i], rs.rows[0][i]);
        return m;
    }
    static int count(const QString& table, const QString& where = QStringLiteral("1=1"))
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }

    int progA = 0, progB = 0, sem1 = 0, sem2 = 0;
};

} // namespace kv::affairs::test
