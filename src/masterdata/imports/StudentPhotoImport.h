#pragma once

// Photos in bulk: every JPEG file of one folder whose name (up to its last
// ".") is a personal code becomes the photo (N_STUDENTS.FOTO_SCAN) of every
// student with that code, replacing what was there. Each file is stored and
// committed by itself; a file that is not a JPEG picture stops the import,
// and the photos stored before it stay.

#include <QString>
#include <QStringList>

namespace kv::ui {
class Progress;
}

namespace kv::masterdata {

// The personal code a photo file is named after: its name up to the last ".".
QString PersonalCodeOfPhotoFile(const QString& fileName);

struct PhotoFolderContents {
    QStringList taken;   // file names to import, in name order
    QStringList skipped; // *.jpg files left alone: read-only, hidden, or not a plain file
};
// The "*.JPG" files of the folder (any letter case).
PhotoFolderContents ListPhotoFiles(const QString& folder);

struct PhotoImportReport {
    int filesStored = 0;        // files whose picture was written
    int studentsUpdated = 0;    // student rows that got a photo
    QStringList skipped;        // left alone (see ListPhotoFiles)
    QStringList withoutStudent; // codes no student has
    QString failedFile;         // the file that stopped the import
    QString error;              // and why
    bool cancelled = false;
};

PhotoImportReport ImportStudentPhotos(const QString& folder, kv::ui::Progress& progress);

// The folder photos were last taken from (the photo import's and the
// student card's starting folder); empty until one is chosen.
QString StudentPhotoFolder();
void SetStudentPhotoFolder(const QString& folder);

} // namespace kv::masterdata
