/*
 * Gives the e-learning tests a seeded database and short helpers that insert tests, questions,
 * materials, grants and users and return the new key. SetUp makes one course with two topics, and
 * the helpers fall back on the first of them, so they are of use only after SetUp has run. logIn
 * writes the shared session data that the windows and the access functions go by, while used,
 * logRows and attemptsOf read the tables back for the assertions.
 */
#pragma once

#include "core/Session.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QStringList>

// A fresh database with a course, two topics and helpers to write tests,
// questions, grants and users the way the windows do.
class ElearningTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // A skip in the base SetUp leaves only that function. Without this return the inserts
        // below would still run, without a database to work on.
        if (IsSkipped())
            return;
        // The database's date, not this computer's, so that grant periods counted from it agree
        // with the CURRENT_DATE in the inserts.
        today = scalar("SELECT CURRENT_DATE FROM RDB$DATABASE").toDate();
        ensureRow("N_STUDKURSS", 1);
        ensureRow("N_TEMA", 1);
        course = insertRow("INSERT INTO N_STUDKURSS (GNOS) VALUES ('Matemātika') RETURNING ISN");
        topic = insertRow("INSERT INTO N_TEMA (ISSTUDKURSS, GNOS) VALUES (:C, 'Algebra') RETURNING ISN", {{"C", course}});
        otherTopic = insertRow("INSERT INTO N_TEMA (ISSTUDKURSS, GNOS) VALUES (:C, 'Ģeometrija') RETURNING ISN",
                               {{"C", course}});
    }

    // A user of the session: a student (no teacher link) unless told.
    int logIn(const QString& name, int lecturer = 0)
    {
        const int user = addUser(name, {});
        auto& s = kv::core::MainFormDati();
        s.UserName = name;
        s.UserIsn = user;
        s.UserLecturerIsn = lecturer;
        return user;
    }

    int addTest(const QString& title, int onTopic = 0, int deleted = 0)
    {
        return insertRow("INSERT INTO O_TEST_HD (ISTEMA, DATUMS, GNOS, DZESTS) VALUES (:T, CURRENT_DATE, :G, :D) RETURNING ISN",
                         {{"T", onTopic ? onTopic : topic}, {"G", title}, {"D", deleted}});
    }
    // correct counts from 1: with the options "3\r\n4" the value 2 means the answer 4.
    int addQuestion(int test, const QString& question, const QString& options, int correct, int deleted = 0)
    {
        return insertRow("INSERT INTO O_TEST_DT (ISTESTS_HD, JAUTAJUMS, ATBILDES, PAREIZAATBILDE, DZESTS) "
                         "VALUES (:H, :J, :A, :P, :D) RETURNING ISN",
                         {{"H", test}, {"J", question}, {"A", options}, {"P", correct}, {"D", deleted}});
    }
    int addMaterial(const QString& title, int onTopic = 0)
    {
        return insertRow("INSERT INTO O_MATERIALS (ISTEMA, DATUMS, GNOS, DZESTS) VALUES (:T, CURRENT_DATE, :G, 0) RETURNING ISN",
                         {{"T", onTopic ? onTopic : topic}, {"G", title}});
    }
    // fromDays and toDays are offsets from today and both days belong to the period: -1, 1 runs
    // from yesterday to tomorrow, 0, 0 is today alone. A test or material key of 0 is stored as
    // null.
    int grant(int user, int test, int material, int fromDays, int toDays, const QVariant& minutes,
              const QVariant& used = {})
    {
        return insertRow("INSERT INTO O_ACCESS_TESTMAT (ISUSER, ISTESTS, ISMATERIALS, DAT_NO, DAT_LIDZ, PERIODS, IZMANTOTS) "
                         "VALUES (:U, :T, :M, :F, :L, :P, :I) RETURNING ISN",
                         {{"U", user}, {"T", test ? QVariant(test) : QVariant()},
                          {"M", material ? QVariant(material) : QVariant()}, {"F", today.addDays(fromDays)},
                          {"L", today.addDays(toDays)}, {"P", minutes}, {"I", used}});
    }
    // Left as a variant so that a test can tell a grant never charged (null, isValid() false) from
    // one with 0 minutes used; toInt() gives 0 for both.
    QVariant used(int grantKey) { return scalar("SELECT IZMANTOTS FROM O_ACCESS_TESTMAT WHERE ISN = :K", {{"K", grantKey}}); }
    QStringList keysOf(const kv::db::RowSet& rs, const QString& column = "ISN")
    {
        QStringList out;
        for (int i = 0; i < rs.size(); ++i)
            out << rs.value(i, column).toString();
        return out;
    }
    // The log rows of a table, "KEY:NUMURS:ISN_BAZE", oldest first.
    QStringList logRows(const QString& table)
    {
        const auto rs = kv::db::Query::select(kv::core::sessionTransaction(),
            "SELECT TAUSTINS, NUMURS, ISN_BAZE FROM O_OPERACIJAS WHERE BAZE = :B ORDER BY ISN", {{"B", table}});
        QStringList out;
        // trimmed() drops padding blanks, and an empty NUMURS leaves two colons side by side, as
        // in "D::7".
        for (const auto& r : rs.rows)
            out << r[0].toString().trimmed() + ":" + r[1].toString().trimmed() + ":" + r[2].toString();
        return out;
    }

    // How many attempts the user has stored (distinct start moments).
    int attemptsOf(int user)
    {
        // The rows of one attempt share their DATUMS, so an attempt with two questions counts
        // once.
        return scalar("SELECT COUNT(DISTINCT DATUMS) FROM O_TEST_RESULT WHERE ISUSER = :U", {{"U", user}}).toInt();
    }

    QDate today;
    int course = 0;
    int topic = 0;
    int otherTopic = 0;
};
