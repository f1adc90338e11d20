#pragma once

#include "core/admin/AdminWindow.h"

#include <map>
#include <functional>
#include <memory>

class QAbstractButton;
class QRadioButton;
class QPushButton;

namespace kv::statereports {

class StatPage;

// The statistics window: the study mode and one button per page of the
// form. Each page is made on its first press and kept; an open page's
// preview keeps the fields it was opened with.
class TStatAtskaites : public kv::core::AdminWindow {
    Q_OBJECT
public:
    explicit TStatAtskaites(QWidget* owner = nullptr);
    ~TStatAtskaites() override;

    QRadioButton* rbPilna = nullptr;
    QRadioButton* rbNepilna = nullptr;
    QPushButton* btClose = nullptr;

    // The button of a page by its object name ("spTitullapa" …).
    QAbstractButton* button(const QString& name) const;
    // The page behind a button, made on first use (nullptr: not available).
    StatPage* page(const QString& name);
    // What a press does: set the fields, preview (twice for two-part pages).
    void press(const QString& name);

private:
    struct Entry {
        std::function<std::unique_ptr<StatPage>()> make;
        bool takesYear = false;
        bool twoParts = false;
        std::unique_ptr<StatPage> page;
        QAbstractButton* button = nullptr;
    };
    int studyMode() const;
    std::map<QString, Entry> m_pages;
};

} // namespace kv::statereports
