/*
 * Sets up the college that the state-report tests share and gives them helpers to add order kinds,
 * programmes, students and orders. SetUp fixes the clock, then inserts the institution, the order
 * kinds and the programmes, and keeps the returned row numbers in members. A derived fixture must
 * call this SetUp before its own inserts, because until then those members are 0 and would point
 * at no programme or kind. The helpers write rows directly and return the new row's number for use
 * in later rows.
 */
#pragma once

#include "core/Placeholders.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/report/PageModel.h"
#include "support/QStringPrinting.h"
#include "support/ReportTexts.h"
#include "support/TestRows.h"
#include "support/TestSupport.h"

#include <QDate>
#include <QStringList>
#include <QVariantMap>
#include <algorithm>
#include <ostream>

namespace kv::statereports::test {

using kv::test::insertInto;
using kv::test::namedTexts;

// One small college for every state-report page: programmes of several
// code groups and both study modes, order kinds, and students at the date
// boundaries the pages count by. Today is 13 December 2026.
class StateTest : public kv::test::DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        kv::clock::setFixed(QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
        kv::core::MainFormDati().UserIsn = 7;
        committed([](kv::db::Transaction& tr) { kv::core::EnsurePlaceholderRows(tr); });
        exec("INSERT INTO N_ISI (ISN, ORGNOS, ORGADR, REG_NR, REG_NR_IZGLIT, DIREKT_FIO, DIREKT_TEL, USER_MAIL) "
             "VALUES (10, 'Rīgas koledža', 'Rīga, Skolas iela 1', '40000000001', '3343800001', 'Jānis Bērziņš', "
             "'67000001', 'info@koledza.lv')");
        enrolKind = kind("IMATRIKULACIJA");
        exmatKind = kind("EXMATRIKULACIJA");
        changeKind = kind("MAINA_VEIDU_FINANS");
        progA = programme("41345", "Datorsistēmas", 2);
        progB = programme("41481", "Grāmatvedība", 2.5);
        progH = programme("41000", "Programma bez studentiem", 3);
        // Lengths 4 and 4.5 sit on either side of the border between the two groups of code 42;
        // the null length below belongs to neither.
        progC = programme("42345", "Uzņēmējdarbība", 4);
        progD = programme("42346", "Inženierzinātnes", 4.5);
        progE = programme("42347", "Garums nav zināms", QVariant());
        progF = programme("49000", "Cita līmeņa programma", 3);
        progG = programme("41999", "Neklātiene", 3.4, 1);
    }
    // Gives the clock back, so the fixed date does not carry over into tests that run afterwards.
    void TearDown() override
    {
        kv::clock::reset();
        DbTest::TearDown();
    }

    // The flag serves both as the kind's name and as the column set to "T", so it must be an
    // existing column of N_PAVELES.
    static int kind(const char* flag) { return insertInto("N_PAVELES", {{"GNOS", flag}, {flag, "T"}}); }
    static int programme(const QString& code, const QString& name, const QVariant& length, int mode = 0)
    {
        return insertInto("N_STUDPROGR", {{"KODS", code}, {"GNOS", name}, {"STUD_ILGUMS", length}, {"STUD_LAIKS", mode}});
    }
    static int student(const QString& name, const QVariantMap& more)
    {
        // These are defaults only: entries in more replace them, and a column named in neither is
        // left out of the insert.
        QVariantMap v{{"VARDS", name}, {"UZVARDS", name + "s"}, {"DZIMUMS", 0}};
        for (auto it = more.cbegin(); it != more.cend(); ++it)
            v.insert(it.key(), it.value());
        return insertInto("N_STUDENTS", v);
    }
    // An order of a kind naming the students; lines carry the course given.
    static int order(int kindIsn, const QList<int>& students, const QDate& date, QVariantMap header = {},
                     const QVariant& course = QVariant(), int lineDeleted = 0)
    {
        // Kind, date and number replace whatever the header held, while a DZESTS given by the
        // caller is kept. The number comes from month and day, so 5 October gives "R-1005" and two
        // orders of one day share it.
        header.insert("ISPAVELE", kindIsn);
        header.insert("DATUMS", date);
        header.insert("NUMURS", QStringLiteral("R-%1").arg(date.toString("MMdd")));
        if (!header.contains("DZESTS"))
            header.insert("DZESTS", 0);
        const int hd = insertInto("O_PAVELE_HD", header);
        // lineDeleted marks the lines alone, so a cancelled line can stand under a live order; an
        // empty list leaves a header without lines.
        for (int s : students)
            insertInto("O_PAVELE_DT", {{"ISPAVELE_HD", hd}, {"ISSTUDENTS", s}, {"DZESTS", lineDeleted}, {"KURSS", course}});
        return hd;
    }

    int enrolKind = 0, exmatKind = 0, changeKind = 0;
    int progA = 0, progB = 0, progC = 0, progD = 0, progE = 0, progF = 0, progG = 0, progH = 0;
};

} // namespace kv::statereports::test
