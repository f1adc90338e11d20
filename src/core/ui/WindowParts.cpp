/*
 * Serves windows that hold an item view. The two cell functions reach an open editor through the
 * view's indexWidget() for the cell, one to fill it with the refused text, the other to commit and
 * close it; the button helper and the delegate work on their own.
 */
#include "core/ui/WindowParts.h"

#include <QAbstractItemView>
#include <QBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace kv::ui {

QPushButton* AddButton(QWidget* parent, QBoxLayout* row, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

void EditCellAgain(QAbstractItemView* view, const QModelIndex& index, const QString& typed)
{
    if (!index.isValid())
        return;
    view->setCurrentIndex(index); // commits and closes an editor open on another cell
    view->scrollTo(index);
    view->setFocus();
    view->edit(index);
    QWidget* editor = view->indexWidget(index);
    // An editor may pass its focus on to an inner widget; following the proxies to the end finds
    // the line edit. An editor of another kind stays open without the typed text.
    while (editor && editor->focusProxy())
        editor = editor->focusProxy();
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setText(typed);
        line->selectAll();
    }
}

bool CommitOpenCell(QAbstractItemView* view)
{
    const QModelIndex cell = view->currentIndex();
    QWidget* editor = cell.isValid() ? view->indexWidget(cell) : nullptr;
    if (!editor)
        return false;
    // the delegate's own signals, as when the cell is left with Enter
    QAbstractItemDelegate* delegate = view->itemDelegateForIndex(cell);
    // Committed first, while the editor still holds the text; closing gives the editor up.
    Q_EMIT delegate->commitData(editor);
    Q_EMIT delegate->closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

RedRowsDelegate::RedRowsDelegate(Rule isRed, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_isRed(std::move(isRed))
{
}

void RedRowsDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    // Set after the base class has filled the option, so that red wins over a text colour the
    // model gives.
    if (m_isRed(index))
        option->palette.setColor(QPalette::Text, Qt::red);
}

} // namespace kv::ui
