#include "platform/report/Preview.h"

#include "platform/report/PreviewWindow.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace kv::report {

namespace {

QHash<const Printable*, QPointer<PreviewWindow>>& openWindows()
{
    static QHash<const Printable*, QPointer<PreviewWindow>> windows;
    return windows;
}

} // namespace

PreviewWindow* openPreview(const Printable& report)
{
    return openWindows().value(&report).data();
}

PreviewResult preview(Printable& report, const PreviewOptions& options)
{
    if (PreviewWindow* open = openPreview(report)) {
        open->raise();
        open->activateWindow();
        return PreviewResult::AlreadyOpen;
    }
    LayoutResult result = report.layout();
    if (result.status == LayoutResult::Status::NoData)
        return PreviewResult::NoData;
    if (result.status == LayoutResult::Status::Cancelled)
        return PreviewResult::Cancelled;

    auto* window = new PreviewWindow(report, std::move(result.document));
    window->setAttribute(Qt::WA_DeleteOnClose);
    openWindows().insert(&report, window);

    QEventLoop loop;
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, &loop, &QEventLoop::quit);
    if (options.maximized)
        window->showMaximized();
    else
        window->show();
    // the keys (pages, Escape) work at once, also for the next of several previews
    window->raise();
    window->activateWindow();
    if (options.fitWidth) // once the window has its final size
        QTimer::singleShot(0, window, &PreviewWindow::fitWidth);
    const QPointer<PreviewWindow> shown = window;
    loop.exec();
    // Left with the window still open: the program is ending (its end leaves
    // every running loop, and one started later returns at once), so the
    // window goes now rather than stay behind, one per preview that follows.
    delete shown.data();

    openWindows().remove(&report);
    report.notifyPreviewClosed();
    return PreviewResult::Closed;
}

} // namespace kv::report
