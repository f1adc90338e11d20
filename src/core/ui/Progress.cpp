#include "core/ui/Progress.h"

#include <QCoreApplication>
#include <QProgressDialog>

namespace kv::ui {

DialogProgress::DialogProgress(QWidget* parent, const QString& caption)
    : m_dialog(std::make_unique<QProgressDialog>(parent))
{
    m_dialog->setWindowTitle(caption);
    m_dialog->setCancelButtonText(QStringLiteral("Pārtraukt"));
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setMinimumDuration(500);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
}

DialogProgress::~DialogProgress()
{
    m_dialog->close();
}

void DialogProgress::start(int total)
{
    m_done = 0;
    m_dialog->setRange(0, std::max(total, 1));
    m_dialog->setValue(0);
}

bool DialogProgress::step(const QString& text)
{
    m_dialog->setLabelText(text);
    m_dialog->setValue(++m_done);
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

} // namespace kv::ui
