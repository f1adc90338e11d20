#include "masterdata/students/DocumentOpener.h"

#include "platform/prompts/Prompts.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace kv::masterdata {

namespace {
class DesktopOpener : public DocumentOpener {
public:
    bool open(const QString& path) override { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); }
};

DocumentOpener* g_opener = nullptr;
} // namespace

DocumentOpener& documentOpener()
{
    static DesktopOpener desktop;
    return g_opener ? *g_opener : desktop;
}

void setDocumentOpener(DocumentOpener* opener)
{
    g_opener = opener;
}

bool OpenDocumentFile(const QString& path, QWidget* parent)
{
    const QFileInfo info(path);
    if (!info.isFile()) {
        kv::prompts().message(QStringLiteral("Fails nav atrasts !!!\n") + path, kv::Prompts::Icon::Warning, {}, parent);
        return false;
    }
    // a document, never a program
    if (info.isExecutable()) {
        kv::prompts().message(QStringLiteral("Šis fails ir programma, to atvērt nedrīkst !!!\n") + path,
                              kv::Prompts::Icon::Warning, {}, parent);
        return false;
    }
    if (!documentOpener().open(info.absoluteFilePath())) {
        kv::prompts().message(QStringLiteral("Failu neizdevās atvērt !!!\n") + path, kv::Prompts::Icon::Warning, {},
                              parent);
        return false;
    }
    return true;
}

} // namespace kv::masterdata
