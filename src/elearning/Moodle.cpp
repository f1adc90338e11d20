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
    c.userName = rs.rows.first().value(0).toString();
    const kv::settings::OpenedText opened = kv::settings::UnprotectText(rs.rows.first().value(1).toString());
    c.password = opened.text;
    c.passwordReadable = opened.readable;
    return c;
}

bool SaveMoodleCredentials(kv::db::Transaction& tr, const MoodleCredentials& c)
{
    const std::optional<QString> sealed = kv::settings::ProtectText(c.password);
    if (!sealed)
        return false;
    Query::execute(tr, QStringLiteral("UPDATE N_ISI SET MOODLE_USERNAME = :USERNAME, MOODLE_PASWORD = :PASWORD"),
                   {{QStringLiteral("USERNAME"), c.userName}, {QStringLiteral("PASWORD"), *sealed}});
    return true;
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
