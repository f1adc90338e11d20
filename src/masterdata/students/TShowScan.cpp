/*
 * Asks for a picture file and shows, replaces or clears one scan in a record owned by the caller.
 * exec() reads ScanKind, CardRecord and Editable, so they must be set first, and the record must
 * outlive the dialog's use of it. The picture box's signals lead to loadFile and deleteScan, which
 * change the record in memory, redraw the picture and emit changed().
 */
#include "masterdata/students/TShowScan.h"

#include "masterdata/students/PictureBox.h"
#include "masterdata/students/Pictures.h"
#include "masterdata/StudentTables.h"
#include "platform/prompts/Prompts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace kv::masterdata {

QByteArray AskForPicture(QWidget* parent, const QString& caption, const QString& folder, QString* chosen)
{
    const QString path = kv::prompts().openFile(
        caption, folder, QStringLiteral("JPG faili (*.jpg *.JPG *.jpeg);;Attēli (*.jpg *.jpeg *.bmp *.png)"), parent);
    if (path.isEmpty())
        return {};
    // The path is handed out before the file is read, so it is set even when the picture proves
    // unreadable; a cancelled prompt leaves it untouched.
    if (chosen)
        *chosen = path;
    const LoadedPicture p = LoadPictureFile(path);
    if (!p.ok) {
        kv::prompts().message(p.error, kv::Prompts::Icon::Warning, {}, parent);
        return {};
    }
    return p.jpeg;
}

TShowScan::TShowScan(QWidget* parent)
    : QDialog(parent)
    , m_picture(new PictureBox(QStringLiteral("Dzēst dokumentu"), this))
{
    setObjectName(QStringLiteral("TShowScan"));
    setModal(true);
    m_picture->setObjectName(QStringLiteral("Image1"));
    m_picture->setMinimumSize(400, 500);
    auto* close = new QPushButton(QStringLiteral("Aizvērt"), this);
    close->setObjectName(QStringLiteral("btClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_picture, 1);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_picture, &PictureBox::loadRequested, this, &TShowScan::loadFile);
    connect(m_picture, &PictureBox::deleteRequested, this, &TShowScan::deleteScan);
}

// An unknown kind gives an empty name, which loadFile and deleteScan take as a reason to do
// nothing.
QString TShowScan::column() const
{
    const auto* kind = FindScanKind(ScanKind);
    return kind ? kind->column : QString();
}

int TShowScan::exec()
{
    const auto* kind = FindScanKind(ScanKind);
    // Without a known kind or a record the dialog is not shown, and the caller gets the same
    // result as for a dismissed one.
    if (!kind || !CardRecord)
        return QDialog::Rejected;
    setWindowTitle(kind->viewerCaption);
    m_picture->setEditable(Editable);
    m_picture->showBytes(CardRecord->value(kind->column).toByteArray());
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    return QDialog::exec();
}

void TShowScan::loadFile()
{
    // The conditions are tested again because this method is public and can be called without
    // exec() having checked them.
    if (!CardRecord || !Editable || column().isEmpty())
        return;
    const QByteArray jpeg = AskForPicture(this, QStringLiteral("Kur atrodas ieskanētais dokuments ?"));
    // A cancelled prompt and an unreadable file both end here, with the old scan kept and no
    // changed() sent.
    if (jpeg.isEmpty())
        return;
    (*CardRecord)[column()] = jpeg;
    m_picture->showBytes(jpeg);
    Q_EMIT changed();
}

// Stores an invalid QVariant, not a byte array of length zero, so the record holds no value in
// that column.
void TShowScan::deleteScan()
{
    if (!CardRecord || !Editable || column().isEmpty())
        return;
    (*CardRecord)[column()] = QVariant();
    m_picture->showBytes({});
    Q_EMIT changed();
}

} // namespace kv::masterdata
