#include "core/ui/DeleteRecord.h"

#include "core/OperationLog.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"

namespace kv::ui {

using kv::core::Record;
using kv::core::RecordStore;
using kv::core::IsPlainIdentifier;
using kv::core::TableDef;

namespace {
const QString kGuardException = QStringLiteral("KV_IR_ATSAUCES");
}

bool IsReferenceRefusal(const kv::db::DbError& error)
{
    return error.isForeignKeyViolation() || error.serverText().contains(kGuardException);
}

QString RefusalText(const kv::db::DbError& error)
{
    const QString text = error.serverText();
    if (!text.contains(kGuardException))
        return text;
    // "exception N / -KV_IR_ATSAUCES / -<sentence> / -At trigger …": the sentence is what matters
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].contains(kGuardException) && i + 1 < lines.size()) {
            QString s = lines[i + 1].trimmed();
            if (s.startsWith(u'-'))
                s.remove(0, 1);
            return s;
        }
    return text;
}

DeleteResult DeleteRow(const TableDef& table, int key, bool log, const QString& logNumber)
{
    DeleteResult r;
    if (!IsPlainIdentifier(table.name) || !IsPlainIdentifier(table.keyColumn)) {
        r.error = QStringLiteral("Nederīgs tabulas nosaukums");
        return r;
    }
    try {
        kv::db::UnitOfWork unit(kv::core::sessionTransaction());
        const qint64 n = kv::db::Query::execute(kv::core::sessionTransaction(),
            QStringLiteral("DELETE FROM %1 WHERE %2=:Isn").arg(table.name, table.keyColumn), {{QStringLiteral("Isn"), key}});
        if (n > 0 && log)
            kv::core::WriteOperationLog(QStringLiteral("D"), logNumber, table.name, QDateTime(kv::clock::today(), QTime(0, 0)), key);
        unit.commit();
        r.ok = true;
    } catch (const kv::db::DbError& e) {
        r.referenced = IsReferenceRefusal(e);
        r.error = r.referenced ? RefusalText(e) : e.serverText();
    }
    return r;
}

DeleteOutcome ConfirmAndDelete(QWidget* parent, const DeleteRequest& request)
{
    auto& p = kv::prompts();
    if (request.key == 0) {
        p.message(NothingToDeleteMessage, Prompts::Icon::Warning, {}, parent);
        return DeleteOutcome::Nothing;
    }
    if (request.key == 1) {
        p.message(SystemRowDeleteMessage, Prompts::Icon::Warning, {}, parent);
        return DeleteOutcome::Protected;
    }
    if (p.ask(QStringLiteral("Vai tiešām vēlaties dzēst ") + request.name + QStringLiteral(" ?"), Prompts::Buttons::YesNo,
              {}, Prompts::Icon::Question, parent)
        != Prompts::Answer::Yes)
        return DeleteOutcome::Declined;
    const DeleteResult r = DeleteRow(*request.table, request.key, request.log, request.logNumber);
    if (r.ok)
        return DeleteOutcome::Deleted;
    if (r.referenced) {
        QString text = ReferencedMessage;
        const QString detail = request.refusalDetail ? request.refusalDetail() : QString();
        if (!detail.isEmpty())
            text += u'\n' + detail;
        text += QStringLiteral("\n\n") + r.error;
        p.message(text, Prompts::Icon::Warning, {}, parent);
        return DeleteOutcome::Refused;
    }
    p.failure(QStringLiteral("Ierakstu neizdevās izdzēst !!!"), r.error, parent);
    return DeleteOutcome::Failed;
}

} // namespace kv::ui
