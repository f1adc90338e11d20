#pragma once

// The scan viewer of the student card: shows one of the five scanned
// documents of the card's record, loads a file into it or deletes it. The
// change reaches the database with the card's save.

#include "core/RecordStore.h"

#include <QDialog>

namespace kv::masterdata {

class PictureBox;

class TShowScan : public QDialog {
    Q_OBJECT
public:
    explicit TShowScan(QWidget* parent = nullptr);

    // Set before showing: the kind (1 to 5), the card's record and whether
    // the card may change it.
    int ScanKind = 1;
    kv::core::Record* CardRecord = nullptr;
    bool Editable = true;

    int exec() override;
    PictureBox* picture() const { return m_picture; }

    // The click on the picture and "Dzēst dokumentu".
    void loadFile();
    void deleteScan();

Q_SIGNALS:
    // The scan of the record was replaced or deleted.
    void changed();

private:
    PictureBox* m_picture;
    QString column() const;
};

// Asks for a picture file and converts it to JPEG; empty when cancelled or
// unreadable (the user has been told why). `chosen` receives the file's path.
QByteArray AskForPicture(QWidget* parent, const QString& caption, const QString& folder = {}, QString* chosen = nullptr);

} // namespace kv::masterdata
