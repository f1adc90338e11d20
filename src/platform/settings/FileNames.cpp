/*
 * Cleans a name in a fixed order: bad characters become "_" one for one, the edges are trimmed,
 * the text is cut to the byte limit and trimmed again. Trimming before the cut keeps leading dots
 * and blanks from using up the limit; the second trim can only shorten.
 */
#include "platform/settings/FileNames.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

namespace kv::settings {

namespace {

bool unsafe(QChar ch)
{
    static const QString reserved = QStringLiteral("/\\:*?\"<>|");
    switch (ch.category()) {
    case QChar::Other_Control:       // line feeds, tabs, C1 controls
    case QChar::Other_Format:        // invisible marks that turn text around
    case QChar::Separator_Line:      // U+2028
    case QChar::Separator_Paragraph: // U+2029
        return true;
    default:
        return reserved.contains(ch);
    }
}

QString withoutEdges(const QString& name)
{
    // remove() takes out every match, so one call trims both ends; a name of dots alone becomes
    // empty.
    static const QRegularExpression edges(QStringLiteral("^[.\\s]+|[.\\s]+$"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    return QString(name).remove(edges);
}

} // namespace

QString SafeFileName(const QString& name, int bytes)
{
    QString out = name;
    for (QChar& ch : out)
        if (unsafe(ch))
            ch = u'_';
    // the cut may leave a dot or a blank at the end
    return withoutEdges(Utf8Start(withoutEdges(out), bytes));
}

QString Utf8Start(const QString& text, int bytes)
{
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype used = 0;
    for (qsizetype next = characters.toNextBoundary(); next > 0; next = characters.toNextBoundary()) {
        used += QStringView(text).mid(end, next - end).toUtf8().size();
        if (used > bytes)
            break;
        // Moves only past a character that fits whole: for "āb" and 2 bytes, "ā" takes both, "b"
        // would make 3, so "ā" is returned.
        end = next;
    }
    return text.left(end);
}

} // namespace kv::settings
