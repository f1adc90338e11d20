#pragma once

#include "elearning/HeaderListWindow.h"

class QLabel;
class QListWidget;
class QPlainTextEdit;
class QTimer;

namespace kv::elearning {

// "Mācību materiāli": the materials list, their description and attached
// files, and the minute clock that charges the reader's grant of the
// material open in the window.
class TO_Materiali : public HeaderListWindow {
    Q_OBJECT
public:
    explicit TO_Materiali(QWidget* owner = nullptr);

    // One minute of the clock (the timer calls it; tests call it directly).
    void tick();
    QStringList attachments() const;
    void addAttachment(const QString& path);
    void removeAttachment(int row);
    // Opens the attachment in `row` with the desktop's viewer, when it is a
    // document of a known kind; false otherwise (the user is told why).
    bool viewAttachment(int row);

protected:
    kv::core::Record extraValues() const override;
    bool extraChanged() const override;
    void currentChanged(int key) override;
    void editingChanged(bool editing) override;
    QString access() const override;
    void showEvent(QShowEvent* event) override;

private:
    QPlainTextEdit* edTeksts;
    QListWidget* lstFiles;
    QLabel* lblTitle;
    QTimer* tmrLaiks;
    QString m_access;
    bool m_ticking = false;
    bool m_clockErrorShown = false;
    bool m_firstTickDone = false;
    bool m_reloadPending = false;
};

} // namespace kv::elearning
