/*
 * Supplies the parts for listing, editing, deleting and viewing a student's archive documents. The
 * query, the editor rules and the delete request are only described here and carried out by the
 * code that receives them. Viewing a scan is the exception: its bytes are written to a file whose
 * path is returned.
 */
#include "masterdata/students/ArchiveDocuments.h"

#include "platform/settings/Settings.h"
#include "platform/settings/WriteRefusal.h"

#include "masterdata/students/Pictures.h"
#include "masterdata/StudentTables.h"
#include "platform/clock/Clock.h"

#include <QDir>

namespace kv::masterdata {

using kv::ui::IsEmptyValue;
using kv::core::Record;

// Leaves out DOK_SCAN and PIEZIMES, so listing the documents does not fetch every scan.
QString ArchiveListSql()
{
    return QStringLiteral("SELECT ISN, DAT_PIENEM, DAT_IZDOD, DOK_VEIDS, DOK_NOS, NUMURS, KODS, LINKS "
                          "FROM O_DOCARHIVS WHERE O_DOCARHIVS.ISSTUDENTS=:ISSTUDENTS ORDER BY ISN");
}

kv::ui::EditorSpec ArchiveEditorSpec(std::function<int()> studentOf)
{
    kv::ui::EditorSpec spec{&tables::O_DOCARHIVS()};
    spec.log = false;
    // studentOf is kept by value and called when a new row starts, so the row gets the student
    // current at that moment, not at the time the spec was built.
    spec.startValues = [studentOf](Record& r) {
        r[QStringLiteral("ISSTUDENTS")] = studentOf();
        r[QStringLiteral("DAT_PIENEM")] = kv::clock::today();
    };
    spec.checks = {
        {QStringLiteral("DOK_VEIDS"), QStringLiteral("Nav aizpildīts dokumenta veids !!!"),
         [](const Record& r) { return IsEmptyValue(r.value(QStringLiteral("DOK_VEIDS"))); }},
        {QStringLiteral("DOK_NOS"), QStringLiteral("Nav aizpildīts dokumenta nosaukums !!!"),
         [](const Record& r) { return IsEmptyValue(r.value(QStringLiteral("DOK_NOS"))); }},
        {QStringLiteral("NUMURS"), QStringLiteral("Nav aizpildīts dokumenta numurs !!!"),
         [](const Record& r) { return IsEmptyValue(r.value(QStringLiteral("NUMURS"))); }},
    };
    return spec;
}

kv::ui::DeleteRequest ArchiveDeleteRequest(int isn)
{
    kv::ui::DeleteRequest d{&tables::O_DOCARHIVS(), isn, {}, false, {}};
    d.question = QStringLiteral("Vai tiešām vēlaties dzēst šo ierakstu ?");
    return d;
}

QString WriteScanForViewing(int isn, const QByteArray& scan, QString* failure)
{
    // No scan is not a failure: `failure` stays untouched, which lets the caller tell the two
    // empty results apart.
    if (scan.isEmpty())
        return {};
    const kv::settings::Checked<QString> own = kv::settings::privateTempFolder();
    if (!own) {
        if (failure)
            *failure = kv::settings::refusalMessage(own.refusal());
        return {};
    }
    // The extension follows the bytes, so a JPEG scan of row 42 becomes BILDE_42.JPG, and viewing
    // it again reuses that name.
    const QString path = QDir(*own)
                             .filePath(QStringLiteral("BILDE_%1.%2").arg(isn).arg(PictureExtension(scan)));
    // a scan of a student's document: owner-only
    if (const auto why = kv::settings::privateFileNotWritten(path, scan)) {
        if (failure)
            *failure = *why;
        return {};
    }
    return path;
}

} // namespace kv::masterdata
