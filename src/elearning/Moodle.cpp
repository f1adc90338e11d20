/*
 * Reads the Moodle account from the first settings row, writes changes back to it, and lets the
 * user pick a grade item in a dialog. A save needs the credentials returned by the read: they tell
 * what the user changed and serve as the condition that the row is still as it was read.
 */
#include "elearning/Moodle.h"

#include "platform/settings/ProtectedText.h"
#include "elearning/TMoodleAssign.h"
#include "platform/db/Query.h"

#include <QPointer>

using kv::db::Query;

namespace kv::elearning {

MoodleCredentials ReadMoodleCredentials(kv::db::Transaction& tr)
{
    MoodleCredentials c;
    const kv::db::RowSet rs = Query::select(tr,
        QStringLiteral("SELECT FIRST 1 MOODLE_USERNAME, MOODLE_PASWORD FROM N_ISI ORDER BY ISN"));
    if (rs.isEmpty())
        return c;
    // The stored forms are kept beside the opened ones, since the save compares with the database
    // by the stored text.
    c.storedUserName = rs.rows.first().value(0).toString();
    c.storedPassword = rs.rows.first().value(1).toString();
    c.userName = c.storedUserName;
    const kv::settings::OpenedText opened = kv::settings::UnprotectText(c.storedPassword);
    c.password = opened.text;
    c.passwordReadable = opened.readable;
    return c;
}

MoodleSave SaveMoodleChanges(kv::db::Transaction& tr, const MoodleCredentials& shown, const QString& userName,
                             const QString& password)
{
    const bool userChanged = userName != shown.userName;
    // unreadable here: written only when the user typed a new one
    const bool passwordChanged = password != shown.password;
    // A password stored in clear is sealed even if the user changes nothing; an unreadable or
    // empty one is left out.
    const bool sealOldClear = shown.passwordReadable && !shown.storedPassword.isEmpty()
        && !kv::settings::IsProtectedForm(shown.storedPassword);
    if (!userChanged && !passwordChanged && !sealOldClear)
        return MoodleSave::Unchanged;
    QStringList set;
    QVariantMap p = {{QStringLiteral("OLD_USERNAME"), shown.storedUserName},
                     {QStringLiteral("OLD_PASWORD"), shown.storedPassword}};
    if (userChanged) {
        set << QStringLiteral("MOODLE_USERNAME = :USERNAME");
        p.insert(QStringLiteral("USERNAME"), userName);
    }
    if (passwordChanged || sealOldClear) {
        // Sealing comes before the update, so without a key a changed user name is not written
        // either.
        const std::optional<QString> sealed = kv::settings::ProtectText(password);
        if (!sealed)
            return MoodleSave::NoKey;
        set << QStringLiteral("MOODLE_PASWORD = :PASWORD");
        p.insert(QStringLiteral("PASWORD"), *sealed);
    }
    // the settings row is one; both columns must still hold what was read
    const qint64 n = Query::execute(tr,
        QStringLiteral("UPDATE N_ISI SET %1 WHERE ISN = (SELECT FIRST 1 ISN FROM N_ISI ORDER BY ISN) "
                       "AND COALESCE(MOODLE_USERNAME, '') = :OLD_USERNAME AND COALESCE(MOODLE_PASWORD, '') = :OLD_PASWORD")
            .arg(set.join(QStringLiteral(", "))),
        p);
    // No row updated means that the old values no longer matched.
    return n > 0 ? MoodleSave::Saved : MoodleSave::ChangedMeanwhile;
}

void RunMoodleExchange() {}

kv::core::AssignmentChoice MoodleAssignmentPicker::pickAssignment(QWidget* owner)
{
    // made once and kept for the run, as the grade-sheet list expects
    static QPointer<TMoodleAssign> dialog;
    if (!dialog)
        dialog = new TMoodleAssign(owner);
    dialog->exec();
    return {dialog->MoodleGradeId, dialog->MoodleAssignId};
}

} // namespace kv::elearning
