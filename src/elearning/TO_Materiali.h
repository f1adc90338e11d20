#pragma once

#include "elearning/HeaderList.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace kv::clock {
class Ticker;
}

namespace kv::elearning {

// "Mācību materiāli": the materials list, the description and attached
// files of the current material ("Saturs"), and the minute clock that
// charges the reader's grant of the material open in the visible window.
// A file attached or removed is stored with the material at once.
class TO_Materiali : public HeaderList {
    Q_OBJECT
public:
    explicit TO_Materiali(QWidget* owner = nullptr);

    // One minute of the clock (its ticker calls it every minute).
    void tick();
    QStringList attachments() const;
    // "Pievienot" with the file chosen: stored with the current material at
    // once; false when nothing was stored (the user has been told why).
    bool addAttachment(const QString& path);
    // "Dzēst" of the file list: the entry removed and stored at once.
    bool removeAttachment(int row);
    // "Apskatīt": opens the attachment in `row` with the desktop's program for
    // its kind, when it is a document; false otherwise (the user is told why,
    // also when the desktop has no program for it).
    bool viewAttachment(int row);

protected:
    QString access() const override;
    void showEvent(QShowEvent* event) override;
    void actionsUpdated() override;

private:
    void showContent();
    bool storeAttachments(const QStringList& paths, const QString& chosen);

    QPlainTextEdit* edTeksts;
    QListWidget* lstFiles;
    QLabel* lblTitle;
    QPushButton* btAdd = nullptr;
    QPushButton* btRemove = nullptr;
    kv::clock::Ticker* tmrLaiks;
    QString m_access;
    bool m_ticking = false;
    bool m_clockErrorShown = false;
    bool m_firstTickDone = false;
};

} // namespace kv::elearning
