/*
 * Registers one window factory per start dictionary, with the id prefix and the dictionary's name
 * as its key. No window is built here: the factory creates a TKaltepMain when it is called. An end
 * step closes the connections of KaltepDati.
 */
#include "listgen/RegisterListGen.h"

#include "core/Registry.h"
#include "core/Session.h"
#include "core/WindowIds.h"
#include "listgen/TKaltepMain.h"
#include "platform/db/Connection.h"

namespace kv::listgen {

void RegisterListGen(kv::core::Registry& r)
{
    const struct {
        const char* table;
        QString title;
    } windows[] = {
        {"D_STUDENTS", QStringLiteral("Anketas dati")},
        {"D_PAVELE_DT", QStringLiteral("Rīkojumu saraksts")},
        {"D_TEST_RESULT", QStringLiteral("Testu rezultāti")},
        {"D_OPERACIJAS", QStringLiteral("Operāciju protokols")},
        {"D_LOGON", QStringLiteral("Ielogošanās protokols")},
        {"D_PAVOUT_DT", QStringLiteral("Rēķini")},
        {"D_APMAKS_DT", QStringLiteral("Apmaksas")},
        {"D_STUDPLANI", QStringLiteral("Studiju plāni")},
    };
    for (const auto& w : windows) {
        // The factory outlives the local array, so it captures copies of these strings instead of
        // a reference to w.
        const QString table = QString::fromLatin1(w.table);
        const QString title = w.title;
        r.addWindow(QString::fromLatin1(kv::ids::ListGenPrefix) + table, [table, title](QWidget* owner) -> QWidget* {
            // Looked up on each call, so the window gets the database names the session holds at
            // that moment.
            const kv::core::TMainFormDati& s = kv::core::MainFormDati();
            return new TKaltepMain(owner, table, s.STUDENTS_DB.databaseName(), s.ListGenDictDatabase, title);
        });
    }
    // its two connections close with the session, not after the engine has gone
    r.addEndStep([] { KaltepDati::instance().close(); });
}

} // namespace kv::listgen
