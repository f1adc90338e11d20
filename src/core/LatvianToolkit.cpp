/*
 * Sets the default locale, then installs Qt's base translation in a translator parented to the
 * application.
 */
#include "core/LatvianToolkit.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kv::core {

bool UseLatvianToolkit(QCoreApplication* app)
{
    const QLocale latvian(QLocale::Latvian, QLocale::Latvia);
    // Stays set even when the translation fails to load, so a false result still leaves Latvian
    // dates.
    QLocale::setDefault(latvian);
    auto* texts = new QTranslator(app);
    if (!texts->load(latvian, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete texts;
        return false;
    }
    QCoreApplication::installTranslator(texts);
    return true;
}

} // namespace kv::core
