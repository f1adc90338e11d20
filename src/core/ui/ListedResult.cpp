#include "core/ui/ListedResult.h"

namespace kv::ui {

namespace {

// The box names its lines whole, in lines of the box no longer than
// ShownLineLength; only a line longer than ShownNoteLength (a server's text
// can run on) is cut there. The rest waits behind its details.
constexpr int ShownLineLength = 140;
constexpr int ShownNoteLength = 3 * ShownLineLength;

// The text with every line longer than the box's broken at its last blank
// that fits (a word longer than a line where the line ends).
QString brokenForBox(const QString& text)
{
    QStringList out;
    for (QString rest : text.split(u'\n')) {
        while (rest.size() > ShownLineLength) {
            const qsizetype blank = rest.lastIndexOf(u' ', ShownLineLength);
            const qsizetype end = blank > 0 ? blank : ShownLineLength;
            out << rest.left(end);
            rest = rest.mid(blank > 0 ? end + 1 : end);
        }
        out << rest;
    }
    return out.join(u'\n');
}

} // namespace

QString ListedText(const QList<ListedSection>& sections)
{
    QStringList out;
    for (const ListedSection& s : sections) {
        if (s.lines.isEmpty())
            continue;
        if (!out.isEmpty())
            out << QString();
        if (!s.heading.isEmpty())
            out << s.heading;
        out << s.lines;
    }
    return out.join(u'\n');
}

ListedMessage ListedResult(const QString& summary, const QList<ListedSection>& sections, const QString& more)
{
    ListedMessage m;
    m.text = summary;
    QList<ListedSection> inBox;
    qsizetype room = ShownListLines;
    qsizetype left = 0;
    bool cut = false;
    for (const ListedSection& s : sections) {
        ListedSection shown{s.heading, s.lines.mid(0, room)};
        room -= shown.lines.size();
        left += s.lines.size() - shown.lines.size();
        for (QString& line : shown.lines) {
            line.replace(u'\n', u' ');
            if (line.size() > ShownNoteLength) {
                line = line.left(ShownNoteLength - 1) + u'…';
                cut = true;
            }
        }
        inBox << shown;
    }
    const QString lines = ListedText(inBox);
    if (lines.isEmpty())
        return m;
    if (!m.text.isEmpty())
        m.text += QStringLiteral("\n\n");
    m.text += brokenForBox(lines);
    if (left > 0)
        m.text += QStringLiteral("\n… un vēl %1%2 (viss saraksts – sīkākajā informācijā)")
                      .arg(left)
                      .arg(more.isEmpty() ? QString() : u' ' + more);
    if (cut || left > 0)
        m.detail = ListedText(sections);
    return m;
}

} // namespace kv::ui
