#pragma once

#include "platform/word/Package.h"

#include <QList>
#include <QString>
#include <memory>
#include <pugixml.hpp>
#include <vector>

namespace kv::word {

// A stretch of a document: one or more paragraphs (a body paragraph, a table
// cell, a header or footer). Its text is the paragraphs' texts joined by
// "\r"; tabs read as "\t" and line breaks as "\n".
class Range {
public:
    Range() = default;

    QString text() const;
    int paragraphCount() const { return int(m_paragraphs.size()); }
    bool isEmpty() const { return m_paragraphs.empty(); }

    // Replaces `length` characters of text() at `pos` by `text`, in the
    // formatting of the run that held the first replaced character, however
    // the text was split into runs. The stretch must lie within one paragraph
    // (throws WordError otherwise). "\t" becomes a tab, "\n" a line break.
    void replace(int pos, int length, const QString& text);

    // Literal, case-sensitive find-and-replace of every occurrence within each
    // paragraph of the range; returns how many were replaced.
    int replaceAll(const QString& find, const QString& with);

private:
    friend class Paragraph;
    friend class Cell;
    friend class Document;
    explicit Range(std::vector<pugi::xml_node> paragraphs) : m_paragraphs(std::move(paragraphs)) {}
    std::vector<pugi::xml_node> m_paragraphs;
};

class Paragraph {
public:
    Paragraph() = default;
    bool isValid() const { return bool(m_node); }

    QString text() const;
    // Replaces the paragraph's text, in the formatting of its first run. Each
    // "\r" starts a further paragraph with the same paragraph properties.
    void setText(const QString& text);
    // A picture or an embedded object stands in the paragraph.
    bool hasInlineObject() const;
    Range range() const;
    // The next paragraph of the body when nothing else (a table) lies between.
    Paragraph next() const;
    // Removes the paragraph; one that carries its section's page setup is
    // emptied instead, so the layout of the document stays.
    void remove();

    bool operator==(const Paragraph& other) const { return m_node == other.m_node; }

private:
    friend class Document;
    explicit Paragraph(pugi::xml_node node) : m_node(node) {}
    pugi::xml_node m_node;
};

class Cell {
public:
    Range range() const;
    QString text() const { return range().text(); }

private:
    friend class Row;
    explicit Cell(pugi::xml_node node) : m_node(node) {}
    pugi::xml_node m_node;
};

class Row {
public:
    int cellCount() const;
    Cell cell(int index) const; // 0-based; throws WordError when missing

private:
    friend class Table;
    explicit Row(pugi::xml_node node) : m_node(node) {}
    pugi::xml_node m_node;
};

class Table {
public:
    int rowCount() const;
    Row row(int index) const; // 0-based; throws WordError when missing
    // Inserts a copy of row `source` before row `before` (rowCount() appends)
    // and returns the copy.
    Row insertCopy(int source, int before);
    void removeRow(int index);

private:
    friend class Document;
    explicit Table(pugi::xml_node node) : m_node(node) {}
    std::vector<pugi::xml_node> rows() const;
    pugi::xml_node m_node;
};

// The headers and footers a section of the document refers to.
struct Section {
    QList<Range> headers;
    QList<Range> footers;
};

// A .docx document held in memory: open, change, save under another name.
class Document {
public:
    // Throws WordError when the file cannot be read or is not a .docx.
    static Document open(const QString& path);
    Document(Document&&) noexcept;
    Document& operator=(Document&&) noexcept;
    ~Document();

    // Throws WordError.
    void save(const QString& path);

    // Paragraphs of the body outside tables, in order.
    QList<Paragraph> paragraphs() const;
    // Tables of the body (not those nested in cells), in order.
    QList<Table> tables() const;
    QList<Section> sections() const;

    // Appends the body of another document: its paragraphs and tables with
    // their pictures, links, styles and list numbering, followed by an empty
    // paragraph. Its page setup, headers and footers are not carried over.
    void append(const Document& other);

private:
    struct Impl;
    explicit Document(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace kv::word
