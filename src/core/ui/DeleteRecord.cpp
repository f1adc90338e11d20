/*
 * Asks about, runs and reports the removal of one database row, and turns the server's refusals
 * into Latvian sentences. ConfirmAndDelete checks the key and puts the question, then hands the
 * work to DeleteRow or, when the request brings its own removal, to RemoveRow. Both work in one
 * unit of work on the session's connection and return a DeleteResult without showing anything
 * themselves. ConfirmAndDelete then reads that result in a fixed order: success, the program's own
 * refusal, rows that still refer, and last a failed write. The wording of a reference refusal is
 * found by searching the server's text for a constraint, a table or the guard exception's name.
 */
#include "core/ui/DeleteRecord.h"

#include "core/OperationLog.h"
#include "core/Placeholders.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"

#include <QHash>
#include <QRegularExpression>

namespace kv::ui {

using kv::core::Record;
using kv::core::RecordStore;
using kv::core::IsPlainIdentifier;
using kv::core::TableDef;

namespace {
// Searched for as it stands, in this letter case, in the server's text: IsReferenceRefusal tells a
// guard's refusal by it, and RefusalText decides by it whether a guard's sentence is to be looked
// for.
const QString kGuardException = QStringLiteral("KV_IR_ATSAUCES");

// What a refused delete says for each foreign key: the row that is still
// referred to and by what (the same sentences the reference guards gave).
const QHash<QString, QString>& keySentences()
{
    // The keys must be in upper case, because constraintName gives its result in upper case and
    // the look-up is exact. A constraint left out of this list is still reported, by the caption
    // of the referring table.
    static const QHash<QString, QString> s = {
        {QStringLiteral("FK_O_ATZIMES_STUDENTS"), QStringLiteral("Studentam ir ievadītas sekmes")},
        {QStringLiteral("FK_O_STUDPLANI_STUDENTS"), QStringLiteral("Studentam ir studiju plāns")},
        {QStringLiteral("FK_O_PAVELE_DT_STUDENTS"), QStringLiteral("Students ir minēts rīkojumos")},
        {QStringLiteral("FK_N_USER_STUDENTS"), QStringLiteral("Students ir piesaistīts lietotājam")},
        {QStringLiteral("FK_O_DOCARHIVS_STUDENTS"), QStringLiteral("Studentam ir arhīva dokumenti")},
        {QStringLiteral("FK_O_ATZIMES_STUDKURSS"), QStringLiteral("Studiju kursam ir ievadītas sekmes")},
        {QStringLiteral("FK_O_STUDPLANI_STUDKURSS"), QStringLiteral("Studiju kurss ir iekļauts studiju plānos")},
        {QStringLiteral("FK_N_TEMA_STUDKURSS"), QStringLiteral("Studiju kursam ir tēmas")},
        {QStringLiteral("FK_N_STUDENTS_STUDPROGR"), QStringLiteral("Programmai ir studenti")},
        {QStringLiteral("FK_N_SEMESTRI_STUDPROGR"), QStringLiteral("Programmai ir semestri")},
        {QStringLiteral("FK_O_PAVELE_DT_STUDPROGR"), QStringLiteral("Programma ir minēta rīkojumos")},
        {QStringLiteral("FK_N_STUDKURSS_STUDPROGR"), QStringLiteral("Programmai ir studiju kursi")},
        {QStringLiteral("FK_N_STUDPROGR_PAMATA"), QStringLiteral("Programma ir citas programmas pamatprogramma")},
        {QStringLiteral("FK_O_ATZIMES_PASNIEDZEJS"), QStringLiteral("Pasniedzējam ir ievadītas sekmes")},
        {QStringLiteral("FK_N_USER_PASNIEDZEJS"), QStringLiteral("Pasniedzējs ir piesaistīts lietotājam")},
        {QStringLiteral("FK_N_STUDENTS_SEMESTRI"), QStringLiteral("Semestris ir norādīts studentiem")},
        {QStringLiteral("FK_O_ATZIMES_SEMESTRI"), QStringLiteral("Semestrim ir ievadītas sekmes")},
        {QStringLiteral("FK_O_STUDPLANI_SEMESTRI"), QStringLiteral("Semestris ir iekļauts studiju plānos")},
        {QStringLiteral("FK_O_PAVELE_HD_SEMESTRI"), QStringLiteral("Semestris ir minēts rīkojumos")},
        {QStringLiteral("FK_N_STUDKURSS_SEMESTRI"), QStringLiteral("Semestrim ir studiju kursi")},
        {QStringLiteral("FK_N_USER_USERGROUP"), QStringLiteral("Grupai ir lietotāji")},
        {QStringLiteral("FK_O_PAVELE_HD_PAVELES"), QStringLiteral("Formulējums ir izmantots rīkojumos")},
        {QStringLiteral("FK_N_STUDENTS_RAJONS"), QStringLiteral("Novads ir norādīts studentiem")},
        {QStringLiteral("FK_O_PAVELE_DT_HD"), QStringLiteral("Rīkojumam ir studenti")},
    };
    return s;
}

// A refusal's sentence without the table name some guards append to it
// ("Studentam ir ievadītas sekmes (O_ATZIMES)").
QString withoutTableName(QString sentence)
{
    // Takes the spaces before the bracket too, so "Studentam ir ievadītas sekmes (O_ATZIMES)" ends
    // right after "sekmes". Only an upper-case name beginning with N_, O_ or D_ matches; any other
    // text in brackets stays in the sentence.
    static const QRegularExpression table(QStringLiteral("\\s*\\((?:N|O|D)_[A-Z0-9_]+\\)"));
    return sentence.remove(table).trimmed();
}

// The constraint named in a foreign-key refusal ("… FOREIGN KEY constraint "FK_X" on table …").
QString constraintName(const QString& serverText)
{
    // The name must stand in double quotes after the word "constraint" and hold only letters,
    // digits, "_" or "$". A text worded otherwise gives an empty name, which finds no sentence in
    // keySentences.
    static const QRegularExpression re(QStringLiteral("constraint \"([A-Z0-9_$]+)\""),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(serverText);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}

// The table of the rows that still refer ("… on table "O_ATZIMES"").
QString referringTable(const QString& serverText)
{
    // The first quoted name after "on table" is taken; with none the result is empty, and
    // TableCaption turns that into "citi ieraksti".
    static const QRegularExpression re(QStringLiteral("on table \"([A-Z0-9_$]+)\""),
                                       QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = re.match(serverText);
    return m.hasMatch() ? m.captured(1).toUpper() : QString();
}
} // namespace

QString TableCaption(const QString& table)
{
    // what the rows of each table are called where a user reads about them
    static const QHash<QString, QString> captions = {
        {QStringLiteral("N_ISI"), QStringLiteral("sistēmas iestatījumi")},
        {QStringLiteral("N_PASNIEDZEJS"), QStringLiteral("pasniedzēji")},
        {QStringLiteral("N_PAVELES"), QStringLiteral("rīkojumu formulējumi")},
        {QStringLiteral("N_PRECE"), QStringLiteral("mācību maksu nosaukumi")},
        {QStringLiteral("N_RAJONS"), QStringLiteral("novadi")},
        {QStringLiteral("N_SEMESTRI"), QStringLiteral("semestri")},
        {QStringLiteral("N_STUDENTS"), QStringLiteral("studenti")},
        {QStringLiteral("N_STUDKURSS"), QStringLiteral("studiju kursi")},
        {QStringLiteral("N_STUDPROGR"), QStringLiteral("studiju programmas")},
        {QStringLiteral("N_TELPA"), QStringLiteral("telpas")},
        {QStringLiteral("N_TEMA"), QStringLiteral("tēmas")},
        {QStringLiteral("N_USER"), QStringLiteral("lietotāji")},
        {QStringLiteral("N_USERGROUP"), QStringLiteral("lietotāju grupas")},
        {QStringLiteral("O_ACCESS_TESTMAT"), QStringLiteral("piekļuves testiem un mācību materiāliem")},
        {QStringLiteral("O_APMAKS_DT"), QStringLiteral("apmaksu sadalījumi pa rēķiniem")},
        {QStringLiteral("O_APMAKS_HD"), QStringLiteral("apmaksas")},
        {QStringLiteral("O_ATZIMES"), QStringLiteral("vērtējumi")},
        {QStringLiteral("O_AUTOREKINI"), QStringLiteral("automātisko rēķinu veidnes")},
        {QStringLiteral("O_DOCARHIVS"), QStringLiteral("arhīva dokumenti")},
        {QStringLiteral("O_LOGON"), QStringLiteral("darba sesiju žurnāls")},
        {QStringLiteral("O_MATERIALS"), QStringLiteral("mācību materiāli")},
        {QStringLiteral("O_OPERACIJAS"), QStringLiteral("operāciju žurnāls")},
        {QStringLiteral("O_PAVELE_DT"), QStringLiteral("rīkojumu studenti")},
        {QStringLiteral("O_PAVELE_HD"), QStringLiteral("rīkojumi")},
        {QStringLiteral("O_PAVOUT_DT"), QStringLiteral("rēķinu rindas")},
        {QStringLiteral("O_PAVOUT_HD"), QStringLiteral("rēķini")},
        {QStringLiteral("O_PAVOUT_SERIJA"), QStringLiteral("rēķinu sērijas")},
        {QStringLiteral("O_STUDPLANI"), QStringLiteral("studiju plāni")},
        {QStringLiteral("O_STUNDAS"), QStringLiteral("nodarbības")},
        {QStringLiteral("O_TEST_DT"), QStringLiteral("testu jautājumi")},
        {QStringLiteral("O_TEST_HD"), QStringLiteral("testi")},
        {QStringLiteral("O_TEST_RESULT"), QStringLiteral("testu atbildes")},
    };
    // The name is put in upper case before the look-up, so the entries above must be written in
    // upper case. An unknown or empty name gets the general words, so a caller can join the result
    // into a sentence without testing it.
    return captions.value(table.toUpper(), QStringLiteral("citi ieraksti"));
}

bool IsReferenceRefusal(const kv::db::DbError& error)
{
    // A guard raises an exception of its own and not a foreign-key error, so only its name in the
    // text gives it away.
    return error.isForeignKeyViolation() || error.serverText().contains(kGuardException);
}

QString RefusalText(const kv::db::DbError& error)
{
    const QString text = error.serverText();
    if (error.isForeignKeyViolation()) {
        // An empty or unlisted constraint name gives an empty sentence here, which leads on to the
        // caption below.
        const QString sentence = keySentences().value(constraintName(text));
        if (!sentence.isEmpty())
            return sentence;
        // For an unlisted key whose text ends in: on table "O_STUNDAS", the user reads "Ierakstu
        // izmanto nodarbības".
        return QStringLiteral("Ierakstu izmanto %1").arg(TableCaption(referringTable(text)));
    }
    // Neither a foreign key nor a guard: the server's words are passed on unchanged.
    if (!text.contains(kGuardException))
        return text;
    const QString sentence = DatabaseRuleSentence(error);
    // When no sentence can be drawn from the guard's error, the whole server text is shown rather
    // than an empty message.
    return sentence.isEmpty() ? text : withoutTableName(sentence);
}

DeleteResult DeleteRow(const TableDef& table, int key, bool log, const QString& logNumber)
{
    DeleteResult r;
    // Names of tables and columns cannot be bound as parameters and go into the SQL text itself,
    // so both must be plain identifiers before the statement is built. The key is bound as :Isn.
    if (!IsPlainIdentifier(table.name) || !IsPlainIdentifier(table.keyColumn)) {
        r.error = QStringLiteral("Nederīgs tabulas nosaukums");
        return r;
    }
    try {
        kv::db::UnitOfWork unit(kv::core::sessionConnection());
        const qint64 n = kv::db::Query::execute(unit.transaction(),
            QStringLiteral("DELETE FROM %1 WHERE %2=:Isn").arg(table.name, table.keyColumn), {{QStringLiteral("Isn"), key}});
        // A DELETE that met no row writes no log row, yet it still commits and counts as ok;
        // RemoveRow, in contrast, reports a missing row as Gone. The log row uses the same
        // transaction, so an error while writing it skips the commit below. Its time is midnight
        // of today, as only the date is given.
        if (n > 0 && log)
            kv::core::WriteOperationLog(unit.transaction(), QStringLiteral("D"), logNumber, table.name, QDateTime(kv::clock::today(), QTime(0, 0)), key);
        unit.commit();
        // Set only after the commit has returned: a commit that throws leaves ok false and is
        // reported like a failed DELETE.
        r.ok = true;
    } catch (const RemovalRefused& refused) {
        r.refusal = refused.text;
    } catch (const kv::db::DbError& e) {
        r.referenced = IsReferenceRefusal(e);
        // A reference refusal is worded for the user here; any other error keeps the server's
        // text, and ConfirmAndDelete reports it through the failure filled in below.
        r.error = r.referenced ? RefusalText(e) : e.serverText();
        r.failure = DescribeFailure(e);
    }
    return r;
}

DeleteResult RemoveRow(const std::function<bool(kv::db::Transaction&)>& remove)
{
    DeleteResult r;
    try {
        kv::db::UnitOfWork unit(kv::core::sessionConnection());
        // The removal gets the open transaction and must neither commit nor be empty. False leaves
        // before the commit, so a removal that finds the row gone should have written nothing it
        // wants kept.
        if (!remove(unit.transaction())) {
            r.failure.kind = WriteFailure::Kind::Gone;
            r.error = RowGoneMessage;
            return r;
        }
        unit.commit();
        r.ok = true;
    } catch (const RemovalRefused& refused) {
        // RemovalRefused is a plain struct outside the DbError family, so it needs this handler of
        // its own. Only the refusal is filled; error and failure keep their defaults.
        r.refusal = refused.text;
    } catch (const kv::db::DbError& e) {
        r.referenced = IsReferenceRefusal(e);
        r.error = r.referenced ? RefusalText(e) : e.serverText();
        r.failure = DescribeFailure(e);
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
    // The argument of value_or is worked out even when the request has set its own answer, so the
    // test for a null table is needed in both cases. With neither an answer nor a table, key 1 is
    // not protected.
    const bool keyOneProtected
        = request.keyOneProtected.value_or(request.table && kv::core::HasPlaceholderRow(request.table->name));
    if (request.key == 1 && keyOneProtected) {
        p.message(SystemRowDeleteMessage, Prompts::Icon::Warning, {}, parent);
        return DeleteOutcome::Protected;
    }
    const QString question = request.question.isEmpty()
        ? QStringLiteral("Vai tiešām vēlaties dzēst ") + request.name + QStringLiteral(" ?")
        : request.question;
    // The answer that means consent depends on the buttons shown: Ok for OK/Cancel, Yes for
    // Yes/No. Everything else the prompt returns counts as declined.
    const Prompts::Answer yes = request.okCancel ? Prompts::Answer::Ok : Prompts::Answer::Yes;
    const Prompts::Answer byDefault = !request.noByDefault ? Prompts::Answer::Ok
        : request.okCancel                                 ? Prompts::Answer::Cancel
                                                           : Prompts::Answer::No;
    if (p.ask(question, request.okCancel ? Prompts::Buttons::OkCancel : Prompts::Buttons::YesNo, request.caption,
              Prompts::Icon::Question, parent, byDefault)
        != yes)
        return DeleteOutcome::Declined;
    // Without a removal of its own the request must name a table, since the pointer is followed
    // here unchecked. The log flag and log number serve only DeleteRow; a removal writes its own
    // log row.
    const DeleteResult r = request.remove ? RemoveRow(request.remove)
                                          : DeleteRow(*request.table, request.key, request.log, request.logNumber);
    if (r.ok)
        return DeleteOutcome::Deleted;
    // Comes before the other tests because a refusal by the program's own rule carries no failure
    // to describe.
    if (!r.refusal.isEmpty()) {
        p.message(r.refusal, Prompts::Icon::Warning, {}, parent);
        return DeleteOutcome::Refused;
    }
    if (r.referenced) {
        QString text = ReferencedMessage;
        // Asked for only once the delete has been refused and its unit of work has ended, so a
        // costly look-up is spared when the delete succeeds. An empty detail adds no line.
        const QString detail = request.refusalDetail ? request.refusalDetail() : QString();
        if (!detail.isEmpty())
            text += u'\n' + detail;
        text += QStringLiteral("\n\n") + r.error;
        p.message(text, Prompts::Icon::Warning, {}, parent);
        return DeleteOutcome::Refused;
    }
    // What remains is neither a rule's refusal nor a reference: a lock conflict, a row already
    // gone or another database error, told apart by the failure's kind.
    ReportWriteFailure(parent, WriteAction::Delete, r.failure);
    return DeleteOutcome::Failed;
}

} // namespace kv::ui
