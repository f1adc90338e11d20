#pragma once

// Long operations report through this interface and never touch a window:
// start(total) once, then step(text) per unit of work; a false answer from
// step() means the user cancelled and the operation stops cleanly.
//
//   bool Import(…, kv::ui::Progress& progress) {
//       progress.start(lines.size());
//       for (…) { if (!progress.step(QString("%1. rinda").arg(n))) return false; … }
//   }
//   // in a window:
//   kv::ui::DialogProgress progress(this, "Pasniedzēju imports");
//   Import(…, progress);
// Tests pass a NullProgress (or their own, to cancel on purpose).

#include <QElapsedTimer>
#include <QString>
#include <memory>

class QWidget;
class QProgressDialog;

namespace kv::ui {

class Progress {
public:
    virtual ~Progress() = default;
    virtual void start(int total) = 0;
    // Advances by one; false: cancelled.
    virtual bool step(const QString& text) = 0;
};

// Goes on to the end, shows nothing.
class NullProgress : public Progress {
public:
    void start(int) override {}
    bool step(const QString&) override { return true; }
};

// A modal progress dialog with a "Pārtraukt" button. It appears only when
// the work takes long enough to be noticed, and only from a step of the work
// itself: never later, from a timer, on top of the message that reports
// the result (it would block that message's window, and OK would do
// nothing). It closes at the last step of a known total, when finish() is
// called, and when the object goes, so a result shown after the work is
// always answerable.
class DialogProgress : public Progress {
public:
    DialogProgress(QWidget* parent, const QString& caption);
    ~DialogProgress() override;
    void start(int total) override;
    bool step(const QString& text) override;
    // The work is over (also when it stopped early): the dialog closes now.
    void finish();

    // How long the work runs before the dialog appears (tests set 0).
    static void setShowDelayForTests(int milliseconds);

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_clock;
    int m_total = 0;
    int m_done = 0;
    bool m_finished = false;
    bool m_cancelled = false;
};

} // namespace kv::ui
