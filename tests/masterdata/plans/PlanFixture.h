/*
 * Seeds the programmes, semesters, courses and students that the study plan tests work on, and
 * gives those tests short helpers to read the database back. No plan rows are seeded, so a test
 * adds the ones it needs and can count from zero. SetUp inserts a programme, semester or order
 * before the rows that name its key, and the student updates follow the inserts they change.
 */
#pragma once

#include "affairs/OrderKinds.h"
#include "core/Session.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

// A programme with three courses in two semesters, a transfer programme of
// it with one course, and the students of group "A", course 1:
//   100 Zariņš, 101 Čakste, 102 Cers: active
//   103 Šmits: on academic leave by a signed order
//   104 Sils: exmatriculated; 105 Bez Imatr: never matriculated
//   106 Cits: group "B"; 107 Ind: individual plan "IP1"
class PlanFixture : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        committed([](kv::db::Transaction& tr) { kv::affairs::SeedOrderKinds(tr); });
        exec("INSERT INTO N_STUDPROGR (ISN, GNOS, INOS) VALUES (1, 'Nav noteikts', '-')");
        ensureRow("N_PASNIEDZEJS", 1); // exam sheets name the placeholder teacher
        exec("INSERT INTO N_STUDPROGR (ISN, GNOS, INOS, PARSKAITITS) VALUES (5, 'Programmēšana', 'PR', 'F')");
        // ISPAMATAPROGR = 5 makes this the transfer programme of programme 5. Programme 7 below
        // has none, so TransferProgrammes(7) comes back empty.
        exec("INSERT INTO N_STUDPROGR (ISN, GNOS, INOS, PARSKAITITS, ISPAMATAPROGR) "
             "VALUES (6, 'Programmēšana pārsk.', 'PRP', 'T', 5)");
        exec("INSERT INTO N_STUDPROGR (ISN, GNOS, INOS) VALUES (7, 'Dizains', 'DZ')");
        exec("INSERT INTO N_SEMESTRI (ISN, MACIBU_GADS, SEMESTRIS, ISSTUDPROGR) VALUES (10, '2024/2025', 1, 5)");
        exec("INSERT INTO N_SEMESTRI (ISN, MACIBU_GADS, SEMESTRIS, ISSTUDPROGR) VALUES (11, '2024/2025', 2, 5)");
        exec("INSERT INTO N_SEMESTRI (ISN, MACIBU_GADS, SEMESTRIS, ISSTUDPROGR) VALUES (12, '2025/2026', 3, 5)");
        // After the name come the semester row, credit points, ECTS, control kind and hours:
        // course 21 gets row 11, 3 points, 4.5 ECTS, kind 1 and 120 hours.
        course(20, 5, "M1", "Matemātika", 10, 2, 3, 0, 80);
        course(21, 5, "A1", "Angļu valoda", 11, 3, 4.5, 1, 120);
        course(22, 5, "E1", "Ētika", 10, 1.5, 2.25, 3, 60);
        course(30, 6, "P1", "Pārskaitītais kurss", 10, 2, 3, 0, 80);
        course(40, 7, "D1", "Zīmēšana", 10, 2, 3, 0, 80);
        student(100, "Zariņš", "Jānis");
        student(101, "Čakste", "Anna");
        student(102, "Cers", "Ivo");
        student(103, "Šmits", "Ģirts");
        student(104, "Sils", "Pēteris");
        exec("UPDATE N_STUDENTS SET EKSMATRIK_NR = '9' WHERE ISN = 104");
        student(105, "Bez", "Imatr");
        exec("UPDATE N_STUDENTS SET IMATRIK_NR = '' WHERE ISN = 105");
        student(106, "Cits", "Grupa", "B");
        student(107, "Ind", "Plāns");
        exec("UPDATE N_STUDENTS SET INDIVID_PLANS = 'IP1' WHERE ISN = 107");
        // 103: a signed leave-start order without a later leave-end order
        exec("INSERT INTO O_PAVELE_HD (ISN, DATUMS, DATUMS_PARAKSTS, NUMURS, ISPAVELE, DZESTS) "
             "VALUES (300, '2024-10-01', '2024-10-02', 'A-1', 3, 0)");
        // Order 300 is of kind 3 and signed on 2024-10-02. Student 103 stays off the group list
        // until an order of kind 4 with a later signing date names the same student.
        exec("INSERT INTO O_PAVELE_DT (ISPAVELE_HD, ISSTUDENTS, DZESTS) VALUES (300, 103, 0)");
    }

    static void course(int isn, int programme, const char* code, const char* name, int semester, double kp,
                       double ects, int kind, double hours)
    {
        exec("INSERT INTO N_STUDKURSS (ISN, ISSTUDPROGR, KODS, GNOS, ISSEMESTRIS, KREDITPUNKTI, ECTS_PUNKTI, "
             "KONTR_VEIDS, STUNDAS) VALUES (:ISN, :P, :K, :G, :S, :KP, :E, :V, :H)",
             {{"ISN", isn}, {"P", programme}, {"K", QString::fromUtf8(code)}, {"G", QString::fromUtf8(name)},
              {"S", semester}, {"KP", kp}, {"E", ects}, {"V", kind}, {"H", hours}});
    }
    static void student(int isn, const char* last, const char* first, const char* group = "A")
    {
        exec("INSERT INTO N_STUDENTS (ISN, UZVARDS, VARDS, IMATRIK_NR, ISSTUDPROGR, KURSS, GRUPA) "
             "VALUES (:ISN, :U, :V, '1', 5, 1, :G)",
             {{"ISN", isn}, {"U", QString::fromUtf8(last)}, {"V", QString::fromUtf8(first)},
              {"G", QString::fromUtf8(group)}});
    }
    static kv::db::RowSet rows(const QString& sql, const QVariantMap& p = {})
    {
        return kv::db::Query::select(kv::core::sessionTransaction(), sql, p);
    }
    // Both arguments go into the SQL as they stand, so text values need their own quotes. Without
    // a condition the whole table is counted.
    static int count(const QString& table, const QString& where = QStringLiteral("1=1"))
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
    // Keeps the order of the rows, so comparing the list checks sorting as well as content. A null
    // key would read as 0.
    static QList<int> keysOf(const kv::db::RowSet& rs, const QString& field = QStringLiteral("ISN"))
    {
        QList<int> out;
        for (int i = 0; i < rs.size(); ++i)
            out << rs.value(i, field).toInt();
        return out;
    }
    // Changes the login data that the rights checks read. In these tests the first letter after
    // the underscore decides whether the window opens and the second whether plans may be changed:
    // 38_TFFF may look but not edit.
    static void loginWith(const QString& rights)
    {
        kv::core::MainFormDati().UserName = QStringLiteral("PLANOTAJS");
        kv::core::MainFormDati().UserRights = rights;
    }
};
