#include "app/RefusalNotices.h"

#include "app/SessionEnd.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QApplication>
#include <QWidget>
#include <QStringList>

namespace kv::app {

namespace {

// Never destroyed: a refusal met by the settings the windows write at the
// toolkit's exit() is queued after the statics made since then are gone.
QStringList& queued()
{
    static auto* texts = new QStringList;
    return *texts;
}

// Told in a box that blocks nothing and not answered yet: a box closed
// with the windows at the end, unanswered, is told again after them.
QStringList& unanswered()
{
    static auto* texts = new QStringList;
    return *texts;
}

void showWhileRunning();

} // namespace

void InstallRefusalNotices()
{
    kv::settings::setRefusalTeller([](const QString& text) {
        queued() << text;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &showWhileRunning, Qt::QueuedConnection);
    });
}

void DropRefusalNotices()
{
    queued().clear();
    unanswered().clear();
}

namespace {

// The box goes above whatever the user sees at the moment: the splash window
// and the login stay on top of every window that is not theirs.
QWidget* noticeParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
            return w;
    return nullptr;
}

// Each queued notice in a box that waits for its answer.
void showAnswered()
{
    // a message box runs the loop, which may come here again meanwhile
    static bool showing = false;
    if (showing)
        return;
    showing = true;
    while (!queued().isEmpty() && !EndedBySignal())
        kv::prompts().message(queued().takeFirst(), kv::Prompts::Icon::Warning, {}, noticeParent());
    queued().clear();
    showing = false;
}

// A notice comes of itself, moments after what met the refusal (a window
// closed): a box that blocked the windows then would swallow the click the
// user gave meanwhile ("Beigt darbu", say), and the program would go on
// without a word. So it blocks nothing, unless a modal dialog is up (the
// login), over which only a modal box can be answered.
void showWhileRunning()
{
    if (QApplication::activeModalWidget()) {
        showAnswered();
        return;
    }
    while (!queued().isEmpty() && !EndedBySignal()) {
        const QString text = queued().takeFirst();
        unanswered() << text;
        kv::prompts().notice(text, kv::Prompts::Icon::Warning, noticeParent(),
                             [text] { unanswered().removeOne(text); });
    }
    queued().clear();
}

} // namespace

void ShowRefusalNotices()
{
    // the notices the end closed with the windows before they were answered first
    queued() = unanswered() + queued();
    unanswered().clear();
    showAnswered();
}

} // namespace kv::app
