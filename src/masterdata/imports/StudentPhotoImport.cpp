/*
 * Writes the JPEG files of one folder into the photo column of the students whose personal code is
 * the file's name. The folder is listed once, then each taken file is read, checked, and written
 * in its own unit of work. The first file that cannot be read or stored ends the run, while a code
 * without a student is only noted. Nothing is shown to the user from here: the caller gets it all
 * in the returned report.
 */
#include "masterdata/imports/StudentPhotoImport.h"

#include "core/Session.h"
#include "core/ui/Progress.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

#include "core/ui/ImportLines.h"

namespace kv::masterdata {

// Any directory part is dropped first, then the name is cut at its last dot: "A.B.jpg" gives
// "A.B". A name without a dot, or one such as ".jpg", gives an empty text.
QString PersonalCodeOfPhotoFile(const QString& fileName)
{
    const QString name = QFileInfo(fileName).fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.left(dot);
}

PhotoFolderContents ListPhotoFiles(const QString& folder)
{
    PhotoFolderContents out;
    // The name filter ignores letter case because QDir::CaseSensitive is not among the flags
    // below. Folders are listed too, so one named like a photo ends up in skipped.
    const QDir dir(folder);
    // every entry that looks like a photo, so the skipped ones can be named
    const QFileInfoList entries = dir.entryInfoList({QStringLiteral("*.jpg")},
                                                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                                    QDir::Name);
    for (const QFileInfo& fi : entries) {
        // Only ordinary files the owner may write: read-only, hidden and
        // special entries are left alone, as on the old platform.
        const bool ordinary = fi.isFile() && !fi.isSymLink() && !fi.isHidden()
                              && (fi.permissions() & QFileDevice::WriteOwner);
        (ordinary ? out.taken : out.skipped) << fi.fileName();
    }
    return out;
}

namespace {

// The file's bytes when they are a JPEG picture that decodes.
bool readJpeg(const QString& path, QByteArray* bytes, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        *error = f.errorString();
        return false;
    }
    // The size is checked before readAll(), so a file over the limit is never loaded into memory.
    if (f.size() > kv::ui::MaxPictureFileBytes) {
        *error = kv::ui::FileTooLargeMessage(path, kv::ui::MaxPictureFileBytes);
        return false;
    }
    *bytes = f.readAll();
    // JPEG by its own bytes (start-of-image marker) and a picture that decodes
    QImage image;
    // The cheap marker test comes first, so other files are not decoded. The decoded image serves
    // only as proof; the bytes stored later are the file's own, not a re-encoded picture.
    if (!bytes->startsWith(QByteArray("\xFF\xD8\xFF", 3)) || !image.loadFromData(*bytes, "JPG") || image.isNull()) {
        *error = QStringLiteral("fails nav nolasāms kā JPEG attēls");
        return false;
    }
    return true;
}

} // namespace

PhotoImportReport ImportStudentPhotos(const QString& folder, kv::ui::Progress& progress)
{
    PhotoImportReport report;
    const PhotoFolderContents files = ListPhotoFiles(folder);
    report.skipped = files.skipped;
    progress.start(int(files.taken.size()));
    const QDir dir(folder);
    for (const QString& name : files.taken) {
        // A false answer from step() ends the run before this file is read.
        if (!progress.step(name)) {
            report.cancelled = true;
            break;
        }
        QByteArray bytes;
        QString error;
        if (!readJpeg(dir.filePath(name), &bytes, &error)) {
            report.failedFile = name;
            report.error = error;
            break;
        }
        const QString code = PersonalCodeOfPhotoFile(name);
        try {
            kv::db::UnitOfWork unit(kv::core::sessionConnection());
            const qint64 rows = kv::db::Query::execute(unit.transaction(),
                QStringLiteral("UPDATE N_STUDENTS SET FOTO_SCAN = :FOTO_SCAN WHERE PERS_KODS = :PERS_KODS"),
                {{QStringLiteral("FOTO_SCAN"), bytes}, {QStringLiteral("PERS_KODS"), code}});
            unit.commit();
            // Zero rows is not a failure, and the run goes on. A code shared by two students
            // counts as one file stored and two students updated.
            if (rows == 0) {
                report.withoutStudent << code;
            } else {
                ++report.filesStored;
                report.studentsUpdated += int(rows);
            }
        } catch (const kv::db::DbError& e) {
            // A refused update or commit lands here and ends the loop; the counts gathered so far
            // still go back in the report.
            report.failedFile = name;
            report.error = kv::ui::ImportWriteRefusal(e); // a lock: another workstation's doing
            break;
        }
    }
    return report;
}

QString StudentPhotoFolder()
{
    // Without a settings store this reads as no folder chosen, and the setter below does nothing.
    const auto s = kv::settings::kolvara();
    return s ? s->value(QStringLiteral("StudKlasif/FotoKatalogs")).toString() : QString();
}

void SetStudentPhotoFolder(const QString& folder)
{
    if (auto s = kv::settings::kolvara())
        s->setValue(QStringLiteral("StudKlasif/FotoKatalogs"), folder);
}

} // namespace kv::masterdata
