#pragma once

#include <QString>
#include <pugixml.hpp>
#include <vector>

// The text of one WordprocessingML paragraph as the user reads it, and
// edits of that text that keep the formatting of the runs around them.
namespace kv::word::detail {

QString qs(const char* utf8);
std::string u8(const QString& text);

// One piece of a paragraph's text: the text of a <w:t>, or the single
// character of a tab or line break element.
struct Atom {
    pugi::xml_node node;
    int start = 0;
    int length = 0;
    bool isText = false;
    QString text;
};

std::vector<Atom> atoms(pugi::xml_node paragraph);
QString paragraphText(pugi::xml_node paragraph);

// Replaces `length` characters at `pos` by `text`. The new text takes the
// formatting of the run holding the first replaced character (or, for an
// insertion, of the run before the position).
void replaceInParagraph(pugi::xml_node paragraph, int pos, int length, const QString& text);

// Replaces the whole content of the paragraph by `text` (no paragraph marks)
// in the formatting of its first run; the paragraph's own properties stay.
void setParagraphText(pugi::xml_node paragraph, const QString& text);

// True when the paragraph holds a picture or an embedded object.
bool hasInlineObject(pugi::xml_node paragraph);

// Paragraphs under `root` in document order, leaving out text boxes (their
// text belongs to the shape, not to the range around it).
std::vector<pugi::xml_node> paragraphsUnder(pugi::xml_node root);

// Drops ids that must stay unique in a part (paragraph ids, bookmarks) from
// a copied subtree.
void dropUniqueIds(pugi::xml_node root);

} // namespace kv::word::detail
