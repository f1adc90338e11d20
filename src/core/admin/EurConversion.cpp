#include "core/admin/EurConversion.h"

#include "core/OperationLog.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"

namespace kv::core {

using kv::db::Query;

namespace {

kv::db::Transaction& tr() { return MainFormDati().STUDENTS_DB_TRAN; }

const QString kAlreadyDone = QStringLiteral("Cenu pārrēķins uz EUR jau ir veikts !!!");

struct Step {
    const char* status;
    const char* sql;
};

// Fee prices, payments, allocations, overpayments and the paid amounts are
// rounded to cents; invoice line prices and template amounts keep full
// precision (the invoice totals follow from the lines).
const Step kSteps[] = {
    {"Preču saraksts ...", "UPDATE N_PRECE SET PARDCENA1=ROUND(PARDCENA1/0.702804,2)"},
    {"Apmaksas 1 ...", "UPDATE O_APMAKS_DT SET SUMMA=ROUND(SUMMA/0.702804,2)"},
    {"Apmaksas 2 ...", "UPDATE O_APMAKS_HD SET SUMMA=ROUND(SUMMA/0.702804,2), PARPALIKUMS=ROUND(PARPALIKUMS/0.702804,2)"},
    {"Pavadzīmju galvas ...", "UPDATE O_PAVOUT_HD SET APMAKS_SUM=ROUND(APMAKS_SUM/0.702804,2)"},
    {"Izrakstītās preces ...", "UPDATE O_PAVOUT_DT SET CENA=CENA/0.702804"},
    {"Automātiskie rēķini ...", "UPDATE O_AUTOREKINI SET SUMMA=SUMMA/0.702804"},
};

} // namespace

bool EurConversion::alreadyDone()
{
    return Query::scalar(tr(), QStringLiteral("SELECT COUNT(*) FROM N_ISI WHERE EUR_FLAG=1")).toInt() > 0;
}

bool EurConversion::askUser()
{
    return kv::prompts().ask(QStringLiteral("Vai tiešām vēlaties veikt visu cenu un summu konvertāciju uz EUR ?"),
                             kv::Prompts::Buttons::YesNo, QString(), kv::Prompts::Icon::Question)
        == kv::Prompts::Answer::Yes;
}

EurConversion::Outcome EurConversion::run(const SystemSettingsRow* shown, const SystemSettingsRow* edited,
                                          const StatusFn& status, const ConfirmFn& confirm)
{
    auto say = [&](const QString& text) {
        if (status)
            status(text);
    };
    if (alreadyDone()) {
        kv::prompts().message(kAlreadyDone, kv::Prompts::Icon::Warning);
        return Outcome::AlreadyDone;
    }
    if (!confirm || !confirm())
        return Outcome::Declined;

    // what the user is told waits until the conversion's transaction has
    // ended: nothing it holds (every price and payment) waits for an OK
    QString settingsRefused;
    bool convertedMeanwhile = false;
    const auto tellSettingsRefused = [&] {
        if (!settingsRefused.isEmpty())
            kv::prompts().message(settingsRefused, kv::Prompts::Icon::Error);
    };
    try {
        kv::db::UnitOfWork work(MainFormDati().STUDENTS_DB);
        WriteOperationLog(work.transaction(), QStringLiteral("L"), QString(), QStringLiteral("SYSCON"), kv::clock::today().startOfDay(), 0,
                          QStringLiteral("EUR cenu pārrēķins"));
        if (shown && edited) {
            // a nested unit: a refused settings save leaves nothing half-written
            try {
                kv::db::Savepoint settings(work.transaction());
                SystemSettingsStore::writeChanges(work.transaction(), *shown, *edited);
                settings.commit();
            } catch (const kv::db::DbError& e) {
                // the window keeps its edits; the conversion goes on
                settingsRefused = QStringLiteral("Saglabāt neizdevās (2).\n") + e.serverText();
            }
        }
        for (const Step& s : kSteps) {
            say(QString::fromUtf8(s.status));
            Query::execute(work.transaction(), QString::fromUtf8(s.sql));
        }
        say(QStringLiteral("Sistēmu ..."));
        // Set only where not yet set: a workstation that converted after our
        // first look makes this touch nothing, and all of the above goes back.
        const qint64 marked = Query::execute(work.transaction(), QStringLiteral("UPDATE N_ISI SET EUR_FLAG=1 WHERE EUR_FLAG IS DISTINCT FROM 1"));
        convertedMeanwhile = marked == 0 && Query::scalar(work.transaction(), QStringLiteral("SELECT COUNT(*) FROM N_ISI")).toInt() > 0;
        if (!convertedMeanwhile)
            work.commit(); // otherwise the unit of work rolls back
    } catch (const kv::db::DbError& e) {
        say(QString());
        tellSettingsRefused();
        kv::prompts().failure(QStringLiteral("Cenu pārrēķins neizdevās, nekas nav mainīts."), e.serverText());
        return Outcome::Failed;
    }
    tellSettingsRefused();
    if (convertedMeanwhile) {
        say(QString());
        kv::prompts().message(kAlreadyDone, kv::Prompts::Icon::Warning);
        return Outcome::AlreadyDone;
    }
    say(QStringLiteral("Konvertācija pabeigta."));
    return Outcome::Converted;
}

} // namespace kv::core
