#pragma once

// How a refused save or delete is told to the user, in one place. A lock
// conflict (another workstation is writing the same row right now) and a
// row changed or removed meanwhile are said in plain words; the server's
// text stays behind as the detail.
//
//   catch (const kv::db::DbError& e) {
//       kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e));
//   }

#include "platform/db/DbError.h"

#include <QString>

class QWidget;

namespace kv::ui {

enum class WriteAction { Save, Delete };

struct WriteFailure {
    enum class Kind { Other, LockConflict, Gone };
    Kind kind = Kind::Other;
    QString detail; // the server's text
};

WriteFailure DescribeFailure(const kv::db::DbError& error);

// The sentence the user reads for a failure (without the detail).
QString WriteFailureText(WriteAction action, const WriteFailure& failure);

// A write refused by one of the database's own rules (an exception named
// KV_…, raised by a trigger or procedure with a Latvian sentence): that
// sentence, without the exception's name and the trigger lines the server
// adds ("exception 2 / -KV_SUMMA_PAR_LIELU / -<sentence> / -At procedure …").
// Empty for any other error.
QString DatabaseRuleSentence(const kv::db::DbError& error);

// Shows the sentence with the detail behind it through the prompts seam.
void ReportWriteFailure(QWidget* parent, WriteAction action, const WriteFailure& failure);
// The same, with the window's own sentence for a failure that is neither a
// lock conflict nor a row gone ("Nedēļu neizdevās nokopēt …"): a lock
// conflict is still told as another workstation writing.
void ReportWriteFailure(QWidget* parent, WriteAction action, const WriteFailure& failure, const QString& otherText);

inline const QString RowGoneMessage = QStringLiteral("Ieraksts nav atrasts (to, iespējams, izdzēsis cits lietotājs) !!!");

} // namespace kv::ui
