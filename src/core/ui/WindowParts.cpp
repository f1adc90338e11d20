#include "core/ui/WindowParts.h"

#include <QBoxLayout>
#include <QPushButton>

namespace kv::ui {

QPushButton* AddButton(QWidget* parent, QBoxLayout* row, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    row->addWidget(b);
    return b;
}

RedRowsDelegate::RedRowsDelegate(Rule isRed, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_isRed(std::move(isRed))
{
}

void RedRowsDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (m_isRed(index))
        option->palette.setColor(QPalette::Text, Qt::red);
}

} // namespace kv::ui
