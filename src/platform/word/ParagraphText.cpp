/*
 * Gives a paragraph's nested XML as one running text and carries edits at character positions back
 * into the nodes. The base is a flat list of atoms, each pairing a live pugixml node with its
 * place in that text; reading joins the atoms, and replacing finds the ones an edit touches. New
 * text then passes through one insertion step that splits it into text, tab and break elements.
 * Atoms hold handles into the tree, so a list is good only until the next edit, and each call here
 * builds its own.
 */
#include "platform/word/ParagraphText.h"

#include "platform/codepage/Cp1257.h"

#include <cstring>

namespace kv::word::detail {

QString qs(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

std::string u8(const QString& text)
{
    return text.toStdString();
}

namespace {

// The prefix is compared as written, since pugixml does not resolve namespaces.
bool named(pugi::xml_node node, const char* name)
{
    return std::strcmp(node.name(), name) == 0;
}

// Subtrees whose text is not part of the paragraph's running text.
bool skipped(pugi::xml_node node)
{
    // mc:Fallback repeats for older readers what the chosen alternative already holds, so reading
    // both would double the text.
    static const char* const names[] = {"w:pPr",     "w:rPr",         "w:del",          "w:moveFrom",
                                        "w:drawing", "w:pict",        "w:object",       "w:txbxContent",
                                        "mc:Fallback", "w:instrText", "w:delText",      "w:sdtPr",
                                        "w:sdtEndPr", "m:oMath",      "m:oMathPara",    "w:fldData"};
    for (const char* name : names)
        if (named(node, name))
            return true;
    return false;
}

// Walks down through wrappers such as hyperlinks, so atoms come in document order and each starts
// where the one before ended: "ab", a tab and "c" start at 0, 2 and 3. Lengths count UTF-16 units,
// as QString does.
void collectAtoms(pugi::xml_node node, std::vector<Atom>& out, int& position)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() != pugi::node_element || skipped(child))
            continue;
        if (named(child, "w:t")) {
            Atom atom{child, position, 0, true, qs(child.text().get())};
            atom.length = int(atom.text.size());
            position += atom.length;
            out.push_back(atom);
        } else if (named(child, "w:tab")) {
            out.push_back({child, position++, 1, false, QStringLiteral("\t")});
        } else if (named(child, "w:br") || named(child, "w:cr")) {
            const bool page = std::strcmp(child.attribute("w:type").value(), "page") == 0;
            out.push_back({child, position++, 1, false, page ? QStringLiteral("\f") : QStringLiteral("\n")});
        } else {
            collectAtoms(child, out, position);
        }
    }
}

// Characters XML 1.0 cannot hold are never written into a part that office
// programs would then refuse to open: a control character becomes a blank
// (it stood between words), a non-character is dropped.
QString xmlSafe(const QString& text)
{
    QString out = kv::cp1257::blankControls(text, kv::cp1257::Kept::LineBreaksAndTabs);
    out.removeIf([](QChar c) { return c.unicode() == 0xFFFE || c.unicode() == 0xFFFF; });
    return out;
}

// Word and LibreOffice drop a text node's leading and trailing blanks unless
// the node says to keep them, so every node written here says so when it has any.
void setRunText(pugi::xml_node t, const QString& text)
{
    t.text().set(u8(text).c_str());
    const bool edgeBlank = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    // An attribute already there is changed, not added again: the same attribute twice on one
    // element is not well-formed XML.
    pugi::xml_attribute space = t.attribute("xml:space");
    if (edgeBlank && !space)
        t.append_attribute("xml:space") = "preserve";
    else if (edgeBlank)
        space.set_value("preserve");
}

// Inserts the text as runs' content (text, tab and break elements) before
// `before` in `parent`.
void insertTextNodes(pugi::xml_node parent, pugi::xml_node before, const QString& text)
{
    const QString safe = xmlSafe(text);
    QString piece;
    // Each element goes directly before the same anchor, so they end up in the order of the text;
    // a null anchor appends.
    auto addElement = [&](const char* name) {
        return before ? parent.insert_child_before(name, before) : parent.append_child(name);
    };
    auto flush = [&] {
        // Two tabs in a row, or a break at the start, leave no empty w:t behind.
        if (piece.isEmpty())
            return;
        pugi::xml_node t = addElement("w:t");
        t.append_attribute("xml:space") = "preserve";
        t.text().set(u8(piece).c_str());
        piece.clear();
    };
    for (int i = 0; i < safe.size(); ++i) {
        const QChar c = safe[i];
        if (c == QLatin1Char('\t')) {
            flush();
            addElement("w:tab");
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            flush();
            addElement("w:br");
            // A CR LF pair makes one break, so "a\r\nb" gives text, break, text.
            if (c == QLatin1Char('\r') && i + 1 < safe.size() && safe[i + 1] == QLatin1Char('\n'))
                ++i;
        } else {
            piece.append(c);
        }
    }
    flush();
}

// Formatting alone does not keep a run, but any other element does, such as a drawing that has no
// atom.
bool runIsEmpty(pugi::xml_node run)
{
    for (pugi::xml_node child : run.children())
        if (child.type() == pugi::node_element && !named(child, "w:rPr"))
            return false;
    return true;
}

// Looks no further than the first atom: when its run has no properties the result is a null node,
// meaning plain formatting. The paragraph mark's properties serve only a paragraph without atoms.
pugi::xml_node firstRunProperties(pugi::xml_node paragraph)
{
    for (const Atom& atom : atoms(paragraph)) {
        pugi::xml_node rPr = atom.node.parent().child("w:rPr");
        if (rPr)
            return rPr;
        return {};
    }
    return paragraph.child("w:pPr").child("w:rPr");
}

pugi::xml_node newRun(pugi::xml_node paragraph, pugi::xml_node before, pugi::xml_node rPr)
{
    pugi::xml_node run = before ? paragraph.insert_child_before("w:r", before) : paragraph.append_child("w:r");
    if (rPr) {
        // The properties are copied in before any content, as w:rPr must come first in its run.
        pugi::xml_node copy = run.append_copy(rPr);
        copy.set_name("w:rPr");
        // A paragraph mark's properties may carry revision marks a run must not.
        copy.remove_child("w:ins");
        copy.remove_child("w:del");
    }
    return run;
}

} // namespace

std::vector<Atom> atoms(pugi::xml_node paragraph)
{
    std::vector<Atom> out;
    int position = 0;
    collectAtoms(paragraph, out, position);
    return out;
}

QString paragraphText(pugi::xml_node paragraph)
{
    QString text;
    for (const Atom& atom : atoms(paragraph))
        text += atom.text;
    return text;
}

void replaceInParagraph(pugi::xml_node paragraph, int pos, int length, const QString& text)
{
    std::vector<Atom> list = atoms(paragraph);
    if (list.empty()) {
        if (!text.isEmpty())
            insertTextNodes(newRun(paragraph, {}, paragraph.child("w:pPr").child("w:rPr")), {}, text);
        return;
    }
    const int total = list.back().start + list.back().length;
    // Positions outside the text are pulled to its ends, and a negative length counts as zero.
    pos = qBound(0, pos, total);
    const int end = qMin(total, pos + qMax(0, length));

    size_t s = 0;
    // Passes the atoms that end at or before the position: with "ab" and "cd", replacing from 2
    // starts in "cd". The last atom is never passed, so the index stays valid.
    while (s + 1 < list.size() && list[s].start + list[s].length <= pos)
        ++s;
    Atom& first = list[s];
    pugi::xml_node keepRun = first.node.parent();
    if (first.isText) {
        // Replacing 3 characters at 1 of "Hello" by "ipp" joins "H", "ipp" and "o". The old node
        // goes only after the insertion, for which it is the anchor.
        const int offset = pos - first.start;
        QString combined = first.text.left(offset) + text;
        if (end < first.start + first.length)
            combined += first.text.mid(end - first.start);
        insertTextNodes(keepRun, first.node, combined);
        keepRun.remove_child(first.node);
    } else {
        insertTextNodes(keepRun, first.node, text);
        if (end > pos)
            keepRun.remove_child(first.node);
    }

    for (size_t i = s + 1; i < list.size() && list[i].start < end; ++i) {
        Atom& atom = list[i];
        pugi::xml_node run = atom.node.parent();
        // For an atom starting at 5 with 4 characters and an edit ending at 7, the last two stay.
        // A tab or break has no remainder and is removed.
        const QString rest = atom.isText ? atom.text.mid(end - atom.start) : QString();
        if (rest.isEmpty() || end >= atom.start + atom.length)
            run.remove_child(atom.node);
        else
            setRunText(atom.node, rest);
        // A run goes only once its last element is gone, so later atoms in the list keep valid
        // nodes. The run that took the new text stays, even when left empty.
        if (run != keepRun && named(run, "w:r") && runIsEmpty(run))
            run.parent().remove_child(run);
    }
}

void setParagraphText(pugi::xml_node paragraph, const QString& text)
{
    // The formatting is copied out first, because removing the runs destroys the nodes it lives
    // in.
    pugi::xml_document holder;
    if (pugi::xml_node rPr = firstRunProperties(paragraph))
        holder.append_copy(rPr);
    for (pugi::xml_node child = paragraph.first_child(); child;) {
        // The sibling is fetched before the removal, after which the child's handle is no longer
        // valid.
        pugi::xml_node next = child.next_sibling();
        if (!named(child, "w:pPr"))
            paragraph.remove_child(child);
        child = next;
    }
    if (!text.isEmpty())
        insertTextNodes(newRun(paragraph, {}, holder.first_child()), {}, text);
}

// Searches at any depth, also in subtrees the text reading skips, such as deleted content.
bool hasInlineObject(pugi::xml_node paragraph)
{
    for (pugi::xml_node child : paragraph.children()) {
        if (child.type() != pugi::node_element || named(child, "w:pPr"))
            continue;
        if (named(child, "w:drawing") || named(child, "w:pict") || named(child, "w:object")
            || hasInlineObject(child))
            return true;
    }
    return false;
}

// A paragraph found is not searched further, so those nested inside it are not listed; table cells
// are reached through the recursion.
std::vector<pugi::xml_node> paragraphsUnder(pugi::xml_node root)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node child : root.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (named(child, "w:p"))
            out.push_back(child);
        else if (!named(child, "w:txbxContent") && !named(child, "mc:Fallback")) {
            const std::vector<pugi::xml_node> inner = paragraphsUnder(child);
            out.insert(out.end(), inner.begin(), inner.end());
        }
    }
    return out;
}

void dropUniqueIds(pugi::xml_node root)
{
    // Bookmarks are gathered and removed after the walk, so no node in the result set is destroyed
    // while it is read. Start and end marks both go, leaving no half pair.
    std::vector<pugi::xml_node> doomed;
    for (pugi::xpath_node hit : root.select_nodes("descendant-or-self::*")) {
        pugi::xml_node node = hit.node();
        node.remove_attribute("w14:paraId");
        node.remove_attribute("w14:textId");
        if (named(node, "w:bookmarkStart") || named(node, "w:bookmarkEnd"))
            doomed.push_back(node);
    }
    for (pugi::xml_node node : doomed)
        node.parent().remove_child(node);
}

} // namespace kv::word::detail
