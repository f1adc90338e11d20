/*
 * Supplies what the student printouts have in common: the institution's details, the rules for
 * passed grades and credits, and the writing of side files. The pass rule exists twice, as an SQL
 * condition that filters rows and as a function applied to a row already read, and the two have to
 * be changed together. Side-file values are escaped one by one before WriteSideFile joins them,
 * because it adds separators without looking into the fields.
 */
#include "affairs/printouts/PrintoutCommon.h"

#include "core/Session.h"
#include "platform/codepage/Cp1257.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"
#include "platform/report/Format.h"
#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"

#include <QDir>

namespace kv::affairs {

using namespace kv::report;

// The order by ISN makes the choice of row repeatable when the table holds several. An empty table
// gives a structure of empty strings, not an error.
InstitutionDetails ReadInstitutionDetails()
{
    const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(),
        QStringLiteral("SELECT FIRST 1 ORGNOS, DIREKT_FIO, DIREKTAMATS, METODIKE_FIO, METODIKE_AMATS "
                       "FROM N_ISI ORDER BY ISN"));
    InstitutionDetails d;
    if (rs.isEmpty())
        return d;
    d.orgName = rs.value(0, QStringLiteral("ORGNOS")).toString();
    d.directorName = rs.value(0, QStringLiteral("DIREKT_FIO")).toString();
    d.directorTitle = rs.value(0, QStringLiteral("DIREKTAMATS")).toString();
    d.methodistName = rs.value(0, QStringLiteral("METODIKE_FIO")).toString();
    d.methodistTitle = rs.value(0, QStringLiteral("METODIKE_AMATS")).toString();
    return d;
}

// The outer brackets are essential: AND binds tighter than OR, so without them pass/fail credits
// would get past the conditions placed before this text. A grade with a NULL mark fails both
// comparisons and is left out.
QString PassedGradeSql()
{
    return QStringLiteral(" AND ((O_ATZIMES.VEIDS IN (0, 1, 2) AND O_ATZIMES.ATZIME > 3)"
                          " OR (O_ATZIMES.VEIDS = 3 AND O_ATZIMES.ATZIME > 0))");
}

// For kinds 0 to 3 this agrees with PassedGradeSql. Kind 4 differs: a mark of 7 gives true here,
// while the SQL condition drops the row.
bool GradeEarnsCredits(int grade, int kind)
{
    return kind == KindPassFail ? grade > 0 : grade > 3;
}

// toInt() also gives 0 for a null or non-numeric value, so these read as a transfer too; 3 becomes
// "3".
QString SemesterNumberText(const QVariant& semester)
{
    const int number = semester.toInt();
    return number == 0 ? QStringLiteral("Pārskaitīšana") : QString::number(number);
}

QString SideFileField(const QVariant& value)
{
    QString text = displayText(value);
    // The backslash goes first, or those added by the later steps would be doubled.
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'|', QStringLiteral("\\|"));
    // The pair is replaced before its single characters, so one Windows line break gives one "\n"
    // and not two.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\n"));
    text.replace(u'\n', QStringLiteral("\\n"));
    return text;
}

QString SideFilePath(const QString& fileName)
{
    return QDir(kv::settings::dataFolder()).filePath(fileName);
}

// An empty row list still writes a file, with no content. Both checks come before the write, and
// the first failure ends the call, so the user sees a single message.
bool WriteSideFile(const QString& fileName, const QList<QStringList>& rows)
{
    QString text;
    for (const QStringList& row : rows)
        text += row.join(u'|') + QStringLiteral("\r\n");
    const QString path = SideFilePath(fileName);
    // a refusal names the folder or file and says why: in the box itself
    const QString failed = kv::settings::notWrittenText(path, 0) + u'\n';
    // The lines hold personal codes: only their owner may read them, and
    // only into the user's own folder, checked as every start checks it.
    const kv::settings::Checked<QString> folder = kv::settings::ownDataFolder();
    if (!folder) {
        kv::prompts().failure(failed + kv::settings::refusalMessage(folder.refusal()));
        return false;
    }
    // one that stands there and is not the user's own is left as it is
    if (const auto refused = kv::settings::checkOwnFile(path)) {
        kv::prompts().failure(failed + kv::settings::refusalMessage(*refused));
        return false;
    }
    // An empty result means success; otherwise it is already the whole message and needs no prefix
    // from failed.
    const auto why = kv::settings::privateFileNotWritten(path, kv::cp1257::encode(text));
    if (!why)
        return true;
    kv::prompts().failure(*why);
    return false;
}

} // namespace kv::affairs
