#pragma once

// Small pieces the hand-built windows (those that are not a ListWindow)
// share: a named push button put into a row of buttons, the date box of the
// filter dialogs, and the grid delegate that draws the rows a rule picks in red.

#include <QString>
#include <QStyledItemDelegate>

#include <functional>

class QBoxLayout;
class QDateEdit;
class QPushButton;
class QWidget;

namespace kv::ui {

// A push button with the object name tests and layouts find it by, added to
// the end of `row`.
QPushButton* AddButton(QWidget* parent, QBoxLayout* row, const char* name, const QString& text);

// A named date box with a calendar, "dd.MM.yyyy", from 1800 to 3000.
QDateEdit* FilterDateEdit(QWidget* parent, const QString& name);

// Draws the text of every cell red where `isRed` says so for the cell's
// index (it usually reads another column of the same row).
class RedRowsDelegate : public QStyledItemDelegate {
public:
    using Rule = std::function<bool(const QModelIndex&)>;
    RedRowsDelegate(Rule isRed, QObject* parent);

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    Rule m_isRed;
};

} // namespace kv::ui
