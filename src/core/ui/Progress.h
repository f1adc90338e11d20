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
#include <functional>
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
// nothing). It takes a step's text and lets events in a few times a second,
// not at every step. It closes at the last step of a known total, when
// finish() is called, and when the object goes, so a result shown after the
// work is always answerable.
class DialogProgress : public Progress {
public:
    DialogProgress(QWidget* parent, const QString& caption);
    ~DialogProgress() override;
    void start(int total) override;
    bool step(const QString& text) override;
    // The work is over (also when it stopped early): the dialog closes now.
    void finish();

private:
    std::unique_ptr<QProgressDialog> m_dialog;
    QElapsedTimer m_clock;
    QElapsedTimer m_drawn; // since the dialog was last drawn with a step's text
    int m_total = 0;
    int m_done = 0;
    bool m_finished = false;
    bool m_cancelled = false;
};

// How long the work runs before a DialogProgress appears (milliseconds): a
// run that is over sooner shows none.
int ProgressShowDelayMs();

// A step's text that names the unit and counts: "Ābele Jānis (15 no 20000)"
// for the unit `index` (from 0) of `count`.
QString CountedStep(const QString& name, int index, int count);

// How a run of RunEach ended.
enum class RunEnd {
    Done,      // every unit was done
    Cancelled, // the user stopped it (or a unit's work said stop)
    Ended,     // the program is ending: every event loop was told to leave
};

// Does the units of a long run one at a time from an event loop of its own:
// a progress step (`label` of the unit) before each, then `work` (false
// stops the run). The program's end (the desktop session's end, the user
// closing the program) leaves every running event loop and so this one: no
// unit starts after it, nor after the user's "Pārtraukt", whatever the work
// does in between (a preview's own loop, a message). What a unit throws
// stops the run and is thrown on from here.
RunEnd RunEach(int count, Progress& progress, const std::function<QString(int index)>& label,
               const std::function<bool(int index)>& work);

// Tells whether the program's end was asked for (an end signal came in) and
// its event loops are not yet told to leave. An end signal that came during a
// unit's work reaches the loops only when they next look at it, which may be
// after the next unit has begun; RunEach asks this before every unit and
// begins none then. Set by the program's entry; without it, none is asked.
void SetEndAsked(bool (*asked)());

} // namespace kv::ui
