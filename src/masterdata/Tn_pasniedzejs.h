#pragma once

#include "core/ui/RecordEditor.h"
#include "masterdata/BlockedTimes.h"

#include <memory>

class QComboBox;
class QListWidget;
class QPushButton;

namespace Ui {
class Tn_pasniedzejs;
}

namespace kv::masterdata {

// The teacher card: personal data, post and degree, employment dates, photo,
// and the blocked teaching times. The blocked-time buttons change only the
// two blocked-time columns of a stored teacher and commit at once (a teacher
// not stored yet keeps them for "&Saglabāt"); they need the edit right.
class Tn_pasniedzejs : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    explicit Tn_pasniedzejs(QWidget* parent = nullptr);
    ~Tn_pasniedzejs() override;

    // The buttons of the blocked-time pages (also what tests press).
    void addBlockedDate();
    void deleteBlockedDate();
    void addBlockedWeekday();
    void deleteBlockedWeekday();
    // The photo from a JPEG (or other picture) file; false when it cannot be read.
    bool loadPhoto(const QString& path);
    void deletePhoto();

protected:
    void beforeFill() override;
    void fillExtra(const kv::core::Record& record) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::Tn_pasniedzejs> ui;
    QList<QPushButton*> m_blockButtons;
    QList<BlockedEntry> m_dateEntries;
    QList<BlockedEntry> m_weekdayEntries;
    void showBlocked();
    void showPhoto();
    void changeBlocked(const QString& column, const QString& blob);
    void appendBlocked(const QString& column, bool allTimes, const QComboBox* times, const QString& line);
    void removeBlocked(const QString& column, const QListWidget* list, const QList<BlockedEntry>& entries);
};

} // namespace kv::masterdata
