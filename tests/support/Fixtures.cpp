#include "TestSupport.h"

#include <QDir>

// The only compile that names the source tree's folder: every other test
// compile stays free of absolute paths, so another checkout of the same tree
// finds them in ccache.
QString kv::test::fixturePath(const QString& relative)
{
    return QDir(QStringLiteral(KV_FIXTURES_DIR)).filePath(relative);
}
