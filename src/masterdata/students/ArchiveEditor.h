#pragma once

// The entry of an archive document under the list of the card's page
// "Arhīva dokumenti": the fields of the row, its notes and its scan. It
// shows the current document read-only; the scan and the link are taken
// only while a document is added or changed.

#include "core/ui/RecordEditor.h"

#include <functional>
#include <memory>

namespace Ui {
class ArchiveEditor;
}

namespace kv::masterdata {

class PictureBox;

class ArchiveEditor : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    // `studentOf` gives the card's student, whom a new document belongs to.
    ArchiveEditor(std::function<int()> studentOf, QWidget* parent = nullptr);
    ~ArchiveEditor() override;

    PictureBox* scan() const;
    // "Links": the path of a file chosen by the user into LINKS.
    void chooseLink();
    // A click on the scan: a picture file stored as JPEG with the entry.
    void loadScan();
    // "Dokumenta MAX": the shown scan opened outside the program.
    void showScanOutside();

protected:
    void fillExtra(const kv::core::Record& record) override;
    void afterPrepare() override;

private:
    std::unique_ptr<Ui::ArchiveEditor> ui;
};

} // namespace kv::masterdata
