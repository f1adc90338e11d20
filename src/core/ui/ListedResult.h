#pragma once

// What a long job tells at its end when its lists can run to thousands of
// lines (the refused lines of an import, the files of a run over a whole
// college): the box holds the summary and the first lines of the lists, each
// whole as one line of its text (the box wraps it between words at its own
// width), and says how many more there are; the lists wait whole behind the
// box's details, so the box fits the screen however long they are.

#include <QList>
#include <QString>
#include <QStringList>

namespace kv::ui {

// One list under its heading ("Neimportētās rindas:").
struct ListedSection {
    QString heading;
    QStringList lines;
};

// The lists as the details hold them: each heading with its lines (a list
// without a heading, its lines alone), an empty line between two lists; a
// list without lines is left out.
QString ListedText(const QList<ListedSection>& sections);

// A line as a box shows it: its line ends as blanks, and one far longer than
// any reason of the program's own (a server's text, a line of a file that
// can run to megabytes) cut after its last whole word that fits, with "…";
// `cut` is set when it was.
QString ShownLine(QString line, bool* cut = nullptr);

// The most lines of the lists the box shows.
inline constexpr int ShownListLines = 10;

struct ListedMessage {
    QString text;   // the box's own text
    QString detail; // every list whole; empty when the box holds them all
};
// `summary`, then after an empty line the first ShownListLines lines of the
// lists (a line far longer than any reason, a server's own, cut after a whole
// word with "…"), then when lines were left out "… un vēl N <word> (viss
// saraksts – sīkākajā informācijā)", the word `one` or `many` as goes with N
// in Latvian ("1 rinda", "11 rindas", "21 rinda"; kv::core::CountWord), none
// when not given. Without lines: the summary alone.
ListedMessage ListedResult(const QString& summary, const QList<ListedSection>& sections, const QString& one = {},
                           const QString& many = {});

} // namespace kv::ui
