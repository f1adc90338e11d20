/*
 * Builds a splash window of centred labels; the constructor leaves the status label hidden, and
 * setStatus later shows or hides it with its text.
 */
#include "core/windows/TStartForm.h"

#include <QFont>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

namespace kv::core {

TStartForm::TStartForm(QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::SplashScreen)
{
    setObjectName(QStringLiteral("StartForm"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xC0, 0xC0, 0xC0));
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("Kolvara"), this);
    QFont f(QStringLiteral("Liberation Serif"), 40, QFont::Bold);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    auto* sub = new QLabel(QStringLiteral("Koledžas informācijas sistēma\nver. 4.00.45.20"), this);
    sub->setAlignment(Qt::AlignCenter);
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(sub);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("StartStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    // A hidden label takes no room in the layout, so the title block stays centred until there is
    // a status text.
    m_status->hide();
    layout->addWidget(m_status);
    layout->addStretch();
    // The size is set before the move because rect().center() depends on it: 420 by 220 gives
    // (209, 109), so a 1920 by 1080 area at the origin puts the corner at (750, 430).
    resize(420, 220);
    if (const QScreen* s = screen()) {
        const QRect r = s->availableGeometry();
        move(r.center() - rect().center());
    }
}

void TStartForm::setStatus(const QString& text)
{
    m_status->setText(text);
    m_status->setVisible(!text.isEmpty());
}

QString TStartForm::status() const
{
    return m_status->text();
}

} // namespace kv::core
