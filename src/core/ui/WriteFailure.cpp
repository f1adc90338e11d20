/*
 * Turns a failed write into the sentence the user reads. DescribeFailure() sorts the database
 * error into a kind, WriteFailureText() picks the sentence by kind and action, and both forms of
 * ReportWriteFailure() show it with the server's text as the detail. DatabaseRuleSentence() stands
 * apart: it takes a rule's own sentence out of the server's text, which a caller can hand on as
 * otherText.
 */
#include "core/ui/WriteFailure.h"

#include "platform/prompts/Prompts.h"

#include <QRegularExpression>

namespace kv::ui {

WriteFailure DescribeFailure(const kv::db::DbError& error)
{
    // Gives LockConflict or Other, never Gone: a failure of that kind has to be filled in by the
    // code that misses the row.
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

QString DatabaseRuleSentence(const kv::db::DbError& error)
{
    static const QRegularExpression ruleName(QStringLiteral("^-?KV_[A-Z0-9_]+$"));
    const QStringList lines = error.serverText().split(u'\n');
    // The sentence is the line after the name, so the last line is not tried as a name.
    // "-KV_SUMMA_PAR_LIELU" followed by "-Text" gives "Text": one leading dash is dropped.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (!ruleName.match(lines[i].trimmed()).hasMatch())
            continue;
        QString sentence = lines[i + 1].trimmed();
        if (sentence.startsWith(u'-'))
            sentence.remove(0, 1);
        return sentence;
    }
    return {};
}

void ReportWriteFailure(QWidget* parent, WriteAction action, const WriteFailure& failure)
{
    kv::prompts().failure(WriteFailureText(action, failure), failure.detail, parent);
}

void ReportWriteFailure(QWidget* parent, WriteAction action, const WriteFailure& failure, const QString& otherText)
{
    kv::prompts().failure(failure.kind == WriteFailure::Kind::Other ? otherText : WriteFailureText(action, failure),
                          failure.detail, parent);
}

} // namespace kv::ui
