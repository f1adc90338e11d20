#pragma once

#include "core/Session.h"
#include "finance/Money.h"
#include "finance/Payments.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

#include <QDate>
#include <memory>

namespace kv::test {

// Students, invoices and reads of the ledger's rows for the finance tests.
// Set-up rows, the logic under test and the reads all run in the test's own
// unit of work on the session's connection (what a window's unit is), so a
// test sees its own uncommitted work; commitWork() ends the unit with a hard
// commit, after which windows and other connections see it.
class FinanceTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        prompts.failShownInTransaction = false; // the test's own unit is open
    }
    void TearDown() override
    {
        work().reset();
        DbTest::TearDown();
    }

    static std::unique_ptr<kv::db::UnitOfWork>& work()
    {
        static std::unique_ptr<kv::db::UnitOfWork> unit;
        return unit;
    }
    // The test's unit of work, opened when first needed.
    static kv::db::Transaction& tr()
    {
        if (!work())
            work() = std::make_unique<kv::db::UnitOfWork>(sessionDb());
        return work()->transaction();
    }
    // Commits the test's unit; the next tr() opens a new one.
    static void commitWork()
    {
        if (work()) {
            work()->commit();
            work().reset();
        }
    }
    // A statement and a single value in the test's unit (they hide DbTest's
    // committed exec() and session scalar() on purpose: see above).
    static qint64 exec(const QString& sql, const QVariantMap& params = {})
    {
        return kv::db::Query::execute(tr(), sql, params);
    }
    static QVariant scalar(const QString& sql, const QVariantMap& params = {})
    {
        return kv::db::Query::scalar(tr(), sql, params);
    }
    // A value as every other workstation sees it: committed work only.
    static QVariant committedValue(const QString& sql, const QVariantMap& params = {})
    {
        return DbTest::scalar(sql, params);
    }

    static int student(const QString& personalCode, const QString& surname = QStringLiteral("Bērziņš"))
    {
        return kv::db::Query::insertReturningIsn(
            tr(), "INSERT INTO N_STUDENTS (VARDS, UZVARDS, PERS_KODS) VALUES ('Jānis', :U, :P) RETURNING ISN",
            {{"U", surname}, {"P", personalCode}});
    }
    // A number no other invoice of the run has (series + number is unique).
    static inline int s_invoiceNumber = 0;
    // An invoice of one line whose total is `total` (no VAT); kind 0 student, 1 accounting.
    static int invoice(int studentIsn, const QDate& date, const QString& total, int kind = 0,
                       const QString& number = {})
    {
        const int hd = kv::db::Query::insertReturningIsn(
            tr(),
            "INSERT INTO O_PAVOUT_HD (ISSTUDENTS, DATUMS, NUMURS, STUD_GRAMATV) VALUES (:S, :D, :N, :K) RETURNING ISN",
            {{"S", studentIsn}, {"D", date}, {"N", number.isEmpty() ? QStringLiteral("R-%1-%2").arg(date.toJulianDay()).arg(++s_invoiceNumber) : number},
             {"K", kind}});
        line(hd, total, "1", "0");
        return hd;
    }
    static void line(int hd, const QString& price, const QString& quantity, const QString& vat,
                     const QString& discount = "0")
    {
        using kv::finance::Exact;
        exec("INSERT INTO O_PAVOUT_DT (ISPAVOUTHD, CENA, DAUDZUMS, NODOKLIS, ATLAIDE) VALUES (:H, :C, :Q, :V, :A)",
             {{"H", hd}, {"C", Exact(dec(price, kv::finance::kPriceScale))},
              {"Q", Exact(dec(quantity, kv::finance::kQuantityScale))},
              {"V", Exact(dec(vat, kv::finance::kPercentScale))},
              {"A", Exact(dec(discount, kv::finance::kPercentScale))}});
    }
    // An exact decimal written in the test ("102.024793", "-12.5").
    static kv::core::Decimal dec(const QString& text, int scale)
    {
        const kv::core::AmountReading r = kv::core::ReadAmount(text, {QStringLiteral("test"), 12, scale, true});
        EXPECT_TRUE(r.ok()) << text.toStdString() << ": " << r.error.toStdString();
        return r.value.value_or(kv::core::Decimal{0, scale});
    }
    static kv::finance::Cents cents(const QString& text)
    {
        return dec(text, 2).units;
    }
    // A bank payment of the student as the payments window gives it.
    static kv::finance::PaymentEntry bankPayment(int student, const QDate& date, const QString& number,
                                                 kv::finance::Cents amount, int kind = 0)
    {
        kv::finance::PaymentEntry e;
        e.datums = date;
        e.numurs = number;
        e.student = student;
        e.amount = amount;
        e.apmaksveids = kv::finance::Bank;
        e.kind = kind;
        return e;
    }
    static kv::finance::Cents centsOf(const QString& sql, const QVariantMap& params = {})
    {
        kv::db::Query q(tr(), sql);
        q.bind(params);
        q.exec();
        if (!q.next())
            return -999999;
        return q.scaledValue(0, 2).value_or(0);
    }
    static kv::finance::Cents paid(int invoiceIsn)
    {
        return centsOf("SELECT APMAKS_SUM FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", invoiceIsn}});
    }
    static kv::finance::Cents total(int invoiceIsn)
    {
        return centsOf("SELECT KOPSUMMA FROM O_PAVOUT_HD WHERE ISN=:I", {{"I", invoiceIsn}});
    }
    // The payment's links as "invoice:amount" in key order.
    static QStringList links(int payment)
    {
        QStringList out;
        kv::db::Query q(tr(), "SELECT ISPAVOUTHD, SUMMA FROM O_APMAKS_DT WHERE ISAPMAKSHD=:P ORDER BY ISN");
        q.bind("P", payment);
        q.exec();
        while (q.next())
            out << QStringLiteral("%1:%2").arg(q.value(0).toInt()).arg(
                kv::finance::FormatAmountPoint(q.scaledValue(1, 2).value_or(0)));
        return out;
    }
    static int count(const QString& table, const QString& where = "1=1")
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(table, where)).toInt();
    }
};

} // namespace kv::test
