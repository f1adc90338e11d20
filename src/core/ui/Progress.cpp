#include "core/ui/Progress.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>

#include <climits>
#include <exception>

namespace kv::ui {

namespace {
constexpr int kRedrawMs = 40;
bool (*g_endAsked)() = nullptr;
}

void SetEndAsked(bool (*asked)())
{
    g_endAsked = asked;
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
    m_drawn.invalidate();
    m_finished = false;
    m_cancelled = false;
    m_dialog->setRange(0, std::max(total, 1));
    m_dialog->setValue(0);
}

bool DialogProgress::step(const QString& text)
{
    if (m_finished)
        return !m_cancelled;
    ++m_done;
    if (m_total > 0 && m_done >= m_total) {
        finish(); // the last unit: what follows is the result
        return !m_cancelled;
    }
    // Drawn again a few times a second, not at every unit: a run of small
    // units over a whole college would spend much of its time drawing.
    if (m_drawn.isValid() && m_drawn.elapsed() < kRedrawMs)
        return !m_dialog->wasCanceled();
    m_drawn.start();
    m_dialog->setLabelText(text);
    m_dialog->setValue(std::min(m_done, m_dialog->maximum()));
    if (!m_dialog->isVisible() && !m_dialog->wasCanceled() && m_clock.elapsed() >= ProgressShowDelayMs())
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

QString CountedStep(const QString& name, int index, int count)
{
    return QStringLiteral("%1 (%2 no %3)").arg(name).arg(index + 1).arg(count);
}

RunEnd RunEach(int count, Progress& progress, const std::function<QString(int index)>& label,
               const std::function<bool(int index)>& work)
{
    // Until the loop says otherwise: a loop left before a unit ended it (or
    // one that never ran: the program was ending already) means the end.
    RunEnd end = RunEnd::Ended;
    QEventLoop loop;
    int next = 0;
    // never through the event loop: thrown again once it has been left
    std::exception_ptr failure;
    std::function<void()> unit;
    unit = [&] {
        try {
            if (next >= count) {
                end = RunEnd::Done;
                loop.exit();
                return;
            }
            if (g_endAsked != nullptr && g_endAsked()) {
                loop.exit(); // Ended
                return;
            }
            // isRunning() is false from the moment the loop is told to exit:
            // the program's end may come from the events the step or the
            // work let in
            const bool goOn = progress.step(label(next));
            if (!loop.isRunning())
                return;
            const bool more = goOn && work(next++);
            if (!loop.isRunning())
                return;
            if (!more) {
                end = RunEnd::Cancelled;
                loop.exit();
                return;
            }
            QMetaObject::invokeMethod(&loop, unit, Qt::QueuedConnection);
        } catch (...) {
            failure = std::current_exception();
            end = RunEnd::Cancelled;
            loop.exit();
        }
    };
    progress.start(count);
    QMetaObject::invokeMethod(&loop, unit, Qt::QueuedConnection);
    loop.exec();
    if (failure)
        std::rethrow_exception(failure);
    return end;
}

} // namespace kv::ui
