#include "core/ui/ListedResult.h"

#include "core/MyProcStrings.h"

namespace kv::ui {

namespace {

// The box wraps each line of its text at its own width, between words. A
// line broken here as well would be broken twice: a short piece of one or
// two words after each line wherever the box is narrower than the break.
// Only a line longer than any reason of the program's own (a server's text
// can run on) is cut, after its last whole word that fits, and waits whole
// behind the details.
constexpr int ShownLineLength = 420;

} // namespace

QString ShownLine(QString line, bool* cut)
{
    line.replace(u'\n', u' ');
    if (line.size() <= ShownLineLength)
        return line;
    if (cut)
        *cut = true;
    // a word as long as half the line (a path, a server's token) is cut where the line ends
    const qsizetype blank = line.lastIndexOf(u' ', ShownLineLength - 1);
    return line.left(blank > ShownLineLength / 2 ? blank : ShownLineLength - 1) + u'…';
}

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

ListedMessage ListedResult(const QString& summary, const QList<ListedSection>& sections, const QString& one,
                           const QString& many)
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
        for (QString& line : shown.lines)
            line = ShownLine(line, &cut);
        inBox << shown;
    }
    const QString lines = ListedText(inBox);
    if (lines.isEmpty())
        return m;
    if (!m.text.isEmpty())
        m.text += QStringLiteral("\n\n");
    m.text += lines;
    if (left > 0) {
        const QString word = kv::core::CountWord(left, one, many);
        m.text += QStringLiteral("\n… un vēl %1%2 (viss saraksts – sīkākajā informācijā)")
                      .arg(left)
                      .arg(word.isEmpty() ? QString() : u' ' + word);
    }
    if (cut || left > 0)
        m.detail = ListedText(sections);
    return m;
}

} // namespace kv::ui
