#include "core/ui/Progress.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <climits>

namespace kv::ui {

namespace {
int g_showDelay = 500;
}

void DialogProgress::setShowDelayForTests(int milliseconds)
{
    g_showDelay = milliseconds;
}

DialogProgress::DialogProgress(QWidget* parent, const QString& caption)
    : m_dialog(std::make_unique<QProgressDialog>(parent))
{
    m_dialog->setWindowTitle(caption);
    m_dialog->setCancelButtonText(QStringLiteral("Pārtraukt"));
    m_dialog->setWindowModality(Qt::WindowModal);
    // The dialog's own timer would show it whenever it fires, also after the
    // work, over the result: it is shown from step() instead.
    m_dialog->setMinimumDuration(INT_MAX);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setValue(0); // restarts that timer with the duration above
    m_clock.start();
}

DialogProgress::~DialogProgress()
{
    finish();
}

void DialogProgress::start(int total)
{
    m_done = 0;
    m_total = total;
    m_finished = false;
    m_cancelled = false;
    m_dialog->setRange(0, std::max(total, 1));
    m_dialog->setValue(0);
}

bool DialogProgress::step(const QString& text)
{
    if (m_finished)
        return !m_cancelled;
    m_dialog->setLabelText(text);
    m_dialog->setValue(std::min(++m_done, m_dialog->maximum()));
    if (m_total > 0 && m_done >= m_total) {
        finish(); // the last unit: what follows is the result
        return !m_cancelled;
    }
    if (!m_dialog->isVisible() && !m_dialog->wasCanceled() && m_clock.elapsed() >= g_showDelay)
        m_dialog->show();
    QCoreApplication::processEvents();
    return !m_dialog->wasCanceled();
}

void DialogProgress::finish()
{
    if (m_finished)
        return;
    m_finished = true;
    m_cancelled = m_dialog->wasCanceled();
    m_dialog->reset(); // stops the dialog's own timer for good
    m_dialog->hide();
}

} // namespace kv::ui
