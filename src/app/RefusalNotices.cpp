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

} // namespace

void InstallRefusalNotices()
{
    kv::settings::setRefusalTeller([](const QString& text) {
        queued() << text;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, &ShowRefusalNotices, Qt::QueuedConnection);
    });
}

void DropRefusalNotices()
{
    queued().clear();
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

} // namespace

void ShowRefusalNotices()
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

} // namespace kv::app
