/*
 * Keeps the decoded picture at full size and shows a scaled copy of it in the label. New bytes and
 * each resize go through rescale, while a click or the delete action just emits a signal, so the
 * picture stays until showBytes is called again.
 */
#include "masterdata/students/PictureBox.h"

#include "masterdata/students/Pictures.h"

#include <QAction>
#include <QMouseEvent>
#include <QPixmap>

namespace kv::masterdata {

PictureBox::PictureBox(const QString& deleteCaption, QWidget* parent)
    : QLabel(parent)
    , m_delete(new QAction(deleteCaption, this))
{
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::StyledPanel);
    setMinimumSize(120, 150);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setContextMenuPolicy(Qt::ActionsContextMenu);
    addAction(m_delete);
    connect(m_delete, &QAction::triggered, this, [this] {
        if (m_editable)
            Q_EMIT deleteRequested();
    });
}

PictureBox::PictureBox(QWidget* parent)
    : PictureBox(QString(), parent)
{
    // The delegated constructor has already added the action, so deleteAction() is still not null
    // here.
    m_delete->setVisible(false);
}

void PictureBox::showBytes(const QByteArray& bytes)
{
    m_image = DecodeStoredPicture(bytes);
    rescale();
}

void PictureBox::setEditable(bool editable)
{
    m_editable = editable;
    m_delete->setEnabled(editable);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_editable)
        Q_EMIT loadRequested();
    QLabel::mouseReleaseEvent(event);
}

void PictureBox::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    rescale();
}

void PictureBox::rescale()
{
    if (m_image.isNull()) {
        clear();
        return;
    }
    // Scaled from m_image, not from the shown pixmap, so repeated resizing loses no quality.
    setPixmap(QPixmap::fromImage(m_image).scaled(contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

} // namespace kv::masterdata
