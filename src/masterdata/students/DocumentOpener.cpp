/*
 * Tests a path in two steps before the viewer gets it: it must name an existing file, then must
 * not be marked executable. Either refusal shows a message and returns false.
 */
#include "masterdata/students/DocumentOpener.h"

#include "core/FileViewing.h"
#include "platform/prompts/Prompts.h"

#include <QFileInfo>

namespace kv::masterdata {

bool OpenDocumentFile(const QString& path, QWidget* parent)
{
    // An empty path or a folder fails isFile too.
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
    return kv::core::ViewFile(info.absoluteFilePath(), parent);
}

} // namespace kv::masterdata
