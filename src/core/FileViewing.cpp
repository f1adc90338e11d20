/*
 * Opens files through a replaceable viewer, and gathers failures while a HeldRunMessages stands.
 * Its constructor makes itself the target in g_held and its destructor puts the outer one back, so
 * only the innermost hears anything. ViewFile adds to its list of files, HoldFileMessages to its
 * messages of the last file.
 */
#include "core/FileViewing.h"

#include "platform/prompts/Prompts.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace kv::core {

namespace {

FileViewer& installed()
{
    // Empty until SetFileViewer fills it; ViewFile then turns to the desktop.
    static FileViewer viewer;
    return viewer;
}

HeldRunMessages* g_held = nullptr;

bool desktopOpens(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace

void SetFileViewer(FileViewer viewer)
{
    installed() = std::move(viewer);
}

bool ViewFile(const QString& path, QWidget* parent, const QString& failure)
{
    // An earlier failure is already listed, so this path joins it untried.
    if (g_held && !g_held->m_files.isEmpty()) {
        g_held->m_files << path;
        return false;
    }
    const QString file = QFileInfo(path).absoluteFilePath();
    if (installed() ? installed()(file) : desktopOpens(file))
        return true;
    if (g_held) {
        g_held->m_files << path;
        return false;
    }
    // the desktop says no more than that it could not (a missing program for
    // the kind is the usual cause); the user must hear it
    kv::prompts().message(!failure.isEmpty() ? failure
                                             : QStringLiteral("Failu neizdevās atvērt !!!\n%1\n").arg(path)
                                                   + NoProgramForKind,
                          kv::Prompts::Icon::Warning, {}, parent);
    return false;
}

bool HoldFileMessages(const QString& failure, bool failsEvery, const QStringList& warnings, const QString& detail)
{
    if (!g_held)
        return false;
    // Failure, flag and detail replace the earlier ones, while warnings pile up until take()
    // empties them all.
    g_held->m_last.failure = failure;
    g_held->m_last.failsEvery = failsEvery;
    g_held->m_last.detail = detail;
    g_held->m_last.warnings += warnings;
    return true;
}

HeldRunMessages::HeldRunMessages() : m_outer(g_held)
{
    g_held = this;
}

HeldRunMessages::~HeldRunMessages()
{
    // Nested objects must end in reverse order, or g_held would point at one already gone.
    g_held = m_outer;
}

QString FullPath(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

QString FileMadeText(const QString& sentence, const QString& path)
{
    return sentence + u'\n' + FullPath(path);
}

} // namespace kv::core
