#pragma once

// Small pieces the hand-built windows (those that are not a ListWindow)
// share: a named push button put into a row of buttons, the grid delegate
// that draws the rows a rule picks in red, a grid cell opened again after
// its typed text was refused, and a cell's typing committed before its
// window goes.

#include <QString>
#include <QStyledItemDelegate>

#include <functional>

class QAbstractItemView;
class QBoxLayout;
class QPushButton;
class QWidget;

namespace kv::ui {

// A push button with the object name tests and layouts find it by, added to
// the end of `row`.
QPushButton* AddButton(QWidget* parent, QBoxLayout* row, const char* name, const QString& text);

// After a message about the text typed into a grid cell: the cell becomes
// current and opens for editing again holding that text, selected, so the
// clerk sees which cell the message was about and corrects it instead of
// typing it all again (or losing it). An editor the view opened meanwhile on
// another cell (Tab, Enter) is closed first.
void EditCellAgain(QAbstractItemView* view, const QModelIndex& index, const QString& typed);

// What is being typed into the view's current cell (its editor open) goes
// into the model as leaving the cell would put it there, and the editor
// closes; for a window about to go, whose focus may never leave the cell.
// False when no cell was being typed into.
bool CommitOpenCell(QAbstractItemView* view);

// Draws the text of every cell red where `isRed` says so for the cell's
// index (it usually reads another column of the same row).
class RedRowsDelegate : public QStyledItemDelegate {
public:
    using Rule = std::function<bool(const QModelIndex&)>;
    RedRowsDelegate(Rule isRed, QObject* parent);
    // Whether the cell's text is drawn red.
    bool isRed(const QModelIndex& index) const { return m_isRed(index); }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    Rule m_isRed;
};

} // namespace kv::ui
