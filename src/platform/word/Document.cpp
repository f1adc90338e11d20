/*
 * Reads and edits a .docx through light handles: Range, Paragraph, Cell, Row and Table hold nodes
 * of XML trees that the Document's OpcParts owns, so an edit changes the tree at once. Opening
 * loads the package and checks its main part, body blocks are looked up on demand, and saving
 * turns the trees back into package bytes. A handle owns nothing: it is good while its Document
 * lives and its node has not been removed.
 */
#include "platform/word/Document.h"

#include "platform/word/OpcParts.h"
#include "platform/word/ParagraphText.h"

#include <cstring>

namespace kv::word {

using namespace detail;

namespace {

bool named(pugi::xml_node node, const char* name)
{
    return std::strcmp(node.name(), name) == 0;
}

// Paragraphs and tables of the body in order, looking through content
// controls and custom XML wrappers.
void collectBlocks(pugi::xml_node parent, std::vector<pugi::xml_node>& out)
{
    // A table is taken whole and not entered, so what stands in its cells stays out of the list.
    for (pugi::xml_node child : parent.children()) {
        if (named(child, "w:p") || named(child, "w:tbl"))
            out.push_back(child);
        else if (named(child, "w:sdt"))
            collectBlocks(child.child("w:sdtContent"), out);
        else if (named(child, "w:customXml"))
            collectBlocks(child, out);
    }
}

std::vector<pugi::xml_node> bodyBlocks(pugi::xml_node body)
{
    std::vector<pugi::xml_node> out;
    collectBlocks(body, out);
    return out;
}

pugi::xml_node bodyOf(pugi::xml_node node)
{
    // Ends as a null node where no w:body stands above, as in a header; bodyBlocks() then finds
    // nothing.
    while (node && !named(node, "w:body"))
        node = node.parent();
    return node;
}

std::vector<pugi::xml_node> cellsOf(pugi::xml_node row)
{
    std::vector<pugi::xml_node> out;
    for (pugi::xml_node child : row.children()) {
        if (named(child, "w:tc"))
            out.push_back(child);
        else if (named(child, "w:sdt") || named(child, "w:customXml")) {
            // A content control keeps its cells in w:sdtContent, a customXml element directly
            // under itself; both count in row order like plain cells.
            pugi::xml_node content = named(child, "w:sdt") ? child.child("w:sdtContent") : child;
            for (pugi::xml_node tc : content.children("w:tc"))
                out.push_back(tc);
        }
    }
    return out;
}

} // namespace

// --- Range

QString Range::text() const
{
    QStringList texts;
    for (pugi::xml_node p : m_paragraphs)
        texts << paragraphText(p);
    return texts.join(QLatin1Char('\r'));
}

void Range::replace(int pos, int length, const QString& text)
{
    // `start` is where the paragraph begins in text(). With "abc" and "de" the text is "abc\rde":
    // position 5 is past the first paragraph (0 to 3), `start` becomes 4 for the "\r", and the
    // edit falls at 1 in "de". A position right at a paragraph's end still belongs to it.
    int start = 0;
    for (pugi::xml_node p : m_paragraphs) {
        const int size = int(paragraphText(p).size());
        if (pos <= start + size) {
            if (pos + length > start + size)
                throw WordError(QStringLiteral("Tekstu nevar aizstāt pāri rindkopas beigām !!!"));
            replaceInParagraph(p, pos - start, length, text);
            return;
        }
        start += size + 1;
    }
    throw WordError(QStringLiteral("Aizstājamais teksts ir ārpus apgabala !!!"));
}

int Range::replaceAll(const QString& find, const QString& with)
{
    if (find.isEmpty())
        return 0;
    int count = 0;
    for (pugi::xml_node p : m_paragraphs) {
        const QString text = paragraphText(p);
        // Hits are gathered from the untouched text and do not overlap: "aa" in "aaa" is found
        // once, at 0. Replacing from the last one back keeps the earlier positions right, and
        // inserted text is not searched again.
        QList<int> hits;
        for (int at = text.indexOf(find); at >= 0; at = text.indexOf(find, at + int(find.size())))
            hits << at;
        for (int i = int(hits.size()) - 1; i >= 0; --i)
            replaceInParagraph(p, hits[i], int(find.size()), with);
        count += int(hits.size());
    }
    return count;
}

// --- Paragraph

QString Paragraph::text() const
{
    return paragraphText(m_node);
}

void Paragraph::setText(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\r'));
    for (int i = 0; i + 1 < lines.size(); ++i) {
        // For "a\rb\rc" the copies take "a" and "b" and go in front, and this paragraph itself
        // becomes "c". It is changed last, so the copies start from its original formatting.
        pugi::xml_node copy = m_node.parent().insert_copy_before(m_node, m_node);
        // A copy that kept the section's page setup would end a further section there.
        copy.child("w:pPr").remove_child("w:sectPr");
        dropUniqueIds(copy);
        setParagraphText(copy, lines[i]);
    }
    setParagraphText(m_node, lines.last());
}

bool Paragraph::hasInlineObject() const
{
    return detail::hasInlineObject(m_node);
}

Range Paragraph::range() const
{
    return Range({m_node});
}

Paragraph Paragraph::next() const
{
    // Listed afresh at each call, so paragraphs inserted or removed meanwhile are taken into
    // account.
    const std::vector<pugi::xml_node> blocks = bodyBlocks(bodyOf(m_node));
    for (size_t i = 0; i + 1 < blocks.size(); ++i)
        if (blocks[i] == m_node)
            return named(blocks[i + 1], "w:p") ? Paragraph(blocks[i + 1]) : Paragraph();
    return {};
}

void Paragraph::remove()
{
    if (m_node.child("w:pPr").child("w:sectPr"))
        setParagraphText(m_node, {});
    else
        m_node.parent().remove_child(m_node);
    // The handle turns invalid even when the paragraph was merely emptied and still stands in the
    // document.
    m_node = {};
}

// --- Tables

Range Cell::range() const
{
    return Range(paragraphsUnder(m_node));
}

int Row::cellCount() const
{
    // Counts cell elements, not grid columns: a cell spanning three columns is one.
    return int(cellsOf(m_node).size());
}

Cell Row::cell(int index) const
{
    const std::vector<pugi::xml_node> cells = cellsOf(m_node);
    if (index < 0 || index >= int(cells.size()))
        throw WordError(QStringLiteral("Tabulas rindā nav %1. šūnas !!!").arg(index + 1));
    return Cell(cells[size_t(index)]);
}

std::vector<pugi::xml_node> Table::rows() const
{
    std::vector<pugi::xml_node> out;
    // Direct children alone, so rows of a table nested in a cell are not mixed in.
    for (pugi::xml_node row : m_node.children("w:tr"))
        out.push_back(row);
    return out;
}

int Table::rowCount() const
{
    return int(rows().size());
}

Row Table::row(int index) const
{
    const std::vector<pugi::xml_node> all = rows();
    if (index < 0 || index >= int(all.size()))
        throw WordError(QStringLiteral("Tabulā nav %1. rindas !!!").arg(index + 1));
    return Row(all[size_t(index)]);
}

Row Table::insertCopy(int source, int before)
{
    const std::vector<pugi::xml_node> all = rows();
    const int count = int(all.size());
    if (source < 0 || source >= count || before < 0 || before > count)
        throw WordError(QStringLiteral("Tabulas rindu nevar nokopēt !!!"));
    // Appending goes right behind the last row, not to the end of the table element, where
    // something else may follow. With three rows, insertCopy(0, 3) makes the new row index 3.
    pugi::xml_node copy = before == count ? m_node.insert_copy_after(all[size_t(source)], all.back())
                                          : m_node.insert_copy_before(all[size_t(source)], all[size_t(before)]);
    dropUniqueIds(copy);
    return Row(copy);
}

void Table::removeRow(int index)
{
    const std::vector<pugi::xml_node> all = rows();
    if (index < 0 || index >= int(all.size()))
        throw WordError(QStringLiteral("Tabulā nav %1. rindas !!!").arg(index + 1));
    // A Row or Cell taken from this row must not be used afterwards, and later rows move down by
    // one index.
    m_node.remove_child(all[size_t(index)]);
}

// --- Document

struct Document::Impl {
    OpcParts parts;
};

Document::Document(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Document::Document(Document&&) noexcept = default;
Document& Document::operator=(Document&&) noexcept = default;
// Defined here because unique_ptr needs the whole Impl to delete it. Moving a Document hands over
// the pointer, so the trees stay put and handles on them remain good.
Document::~Document() = default;

Document Document::open(const QString& path)
{
    auto impl = std::make_unique<Impl>();
    impl->parts.load(Package::read(path));
    const QString main = impl->parts.mainPart();
    // The empty name is tested first, since xml() throws for a part the package lacks.
    if (main.isEmpty() || !named(impl->parts.xml(main).document_element(), "w:document")
        || !impl->parts.xml(main).document_element().child("w:body"))
        throw WordError(QStringLiteral("Fails \"%1\" nav Word (.docx) dokuments !!!").arg(path));
    return Document(std::move(impl));
}

void Document::save(const QString& path)
{
    // Edits live in the trees until now; without the flush the package would be written with its
    // old bytes.
    d->parts.flush();
    d->parts.package().write(path);
}

QList<Paragraph> Document::paragraphs() const
{
    QList<Paragraph> out;
    for (pugi::xml_node block : bodyBlocks(d->parts.body()))
        if (named(block, "w:p"))
            out << Paragraph(block);
    return out;
}

QList<Table> Document::tables() const
{
    QList<Table> out;
    for (pugi::xml_node block : bodyBlocks(d->parts.body()))
        if (named(block, "w:tbl"))
            out << Table(block);
    return out;
}

QList<Section> Document::sections() const
{
    QList<Section> out;
    // Sections may share a header or footer part. It is listed under the first section that refers
    // to it, so a caller replacing text in all of them meets it once.
    QStringList seen;
    const QString main = d->parts.mainPart();
    for (pugi::xpath_node hit : d->parts.body().select_nodes(".//w:sectPr")) {
        pugi::xml_node sectPr = hit.node();
        // This is the earlier page setup kept by a tracked change, not a section of its own.
        if (named(sectPr.parent(), "w:sectPrChange"))
            continue;
        Section section;
        for (pugi::xml_node ref : sectPr.children()) {
            const bool header = named(ref, "w:headerReference");
            if (!header && !named(ref, "w:footerReference"))
                continue;
            const QString part = d->parts.relTarget(main, qs(ref.attribute("r:id").value()));
            if (part.isEmpty() || seen.contains(part) || !d->parts.package().has(part))
                continue;
            seen << part;
            Range range(paragraphsUnder(d->parts.xml(part).document_element()));
            (header ? section.headers : section.footers) << range;
        }
        out << section;
    }
    return out;
}

void Document::append(const Document& other)
{
    d->parts.appendBody(other.d->parts);
}

} // namespace kv::word
