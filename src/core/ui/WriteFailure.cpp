#include "core/ui/WriteFailure.h"

#include "platform/prompts/Prompts.h"

namespace kv::ui {

WriteFailure DescribeFailure(const kv::db::DbError& error)
{
    WriteFailure f;
    f.kind = error.isLockConflict() ? WriteFailure::Kind::LockConflict : WriteFailure::Kind::Other;
    f.detail = error.serverText();
    return f;
}

QString WriteFailureText(WriteAction action, const WriteFailure& failure)
{
    const bool save = action == WriteAction::Save;
    switch (failure.kind) {
    case WriteFailure::Kind::LockConflict:
        return save ? QStringLiteral("Ierakstu neizdevās saglabāt: to tieši tagad saglabā cits lietotājs.\n"
                                     "Jūsu labojumi nav zuduši – pēc brīža mēģiniet saglabāt vēlreiz.")
                    : QStringLiteral("Ierakstu neizdevās izdzēst: to tieši tagad labo cits lietotājs.\n"
                                     "Pēc brīža mēģiniet vēlreiz.");
    case WriteFailure::Kind::Gone:
        return RowGoneMessage;
    case WriteFailure::Kind::Other:
        break;
    }
    return save ? QStringLiteral("Ierakstu neizdevās saglabāt !!!") : QStringLiteral("Ierakstu neizdevās izdzēst !!!");
}

void ReportWriteFailure(QWidget* parent, WriteAction action, const WriteFailure& failure)
{
    kv::prompts().failure(WriteFailureText(action, failure), failure.detail, parent);
}

void ReportWriteError(QWidget* parent, const QString& sentence, const kv::db::DbError& error)
{
    if (error.isLockConflict())
        ReportWriteFailure(parent, WriteAction::Save, DescribeFailure(error));
    else
        kv::prompts().failure(sentence, error.serverText(), parent);
}

} // namespace kv::ui
