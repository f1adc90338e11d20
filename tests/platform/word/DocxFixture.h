#pragma once

// Small .docx files built by the tests themselves: the XML of the body, the
// headers and footers is given as text and packed into a minimal package.
// Header-only so the engine's tests can use it as well.

#include "platform/word/Package.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <pugixml.hpp>

namespace kv::test::docx {

inline QString esc(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&amp;"));
    out.replace(QLatin1Char('<'), QLatin1String("&lt;"));
    out.replace(QLatin1Char('>'), QLatin1String("&gt;"));
    return out;
}

// One run; rPr is the inner XML of <w:rPr> ("<w:b/>"). As an office program
// writes it: xml:space="preserve" only on a text that begins or ends with a blank.
inline QString run(const QString& text, const QString& rPr = {})
{
    const bool blankAtEdge = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
    return QStringLiteral("<w:r>") + (rPr.isEmpty() ? QString() : QStringLiteral("<w:rPr>") + rPr + QStringLiteral("</w:rPr>"))
        + (blankAtEdge ? QStringLiteral("<w:t xml:space=\"preserve\">") : QStringLiteral("<w:t>")) + esc(text)
        + QStringLiteral("</w:t></w:r>");
}

// A paragraph of the given runs' XML; pPr is the inner XML of <w:pPr>.
inline QString para(const QString& runsXml, const QString& pPr = {})
{
    return QStringLiteral("<w:p>") + (pPr.isEmpty() ? QString() : QStringLiteral("<w:pPr>") + pPr + QStringLiteral("</w:pPr>"))
        + runsXml + QStringLiteral("</w:p>");
}

// A paragraph of one plain run.
inline QString p(const QString& text)
{
    return para(run(text));
}

// A table; each cell is given as its inner XML (paragraphs), or as plain text
// through cell().
inline QString cell(const QString& text)
{
    return p(text);
}

inline QString table(const QList<QStringList>& rows)
{
    QString xml = QStringLiteral("<w:tbl><w:tblPr><w:tblW w:w=\"0\" w:type=\"auto\"/></w:tblPr>");
    for (const QStringList& row : rows) {
        xml += QStringLiteral("<w:tr w14:paraId=\"1A2B3C4D\">");
        for (const QString& c : row)
            xml += QStringLiteral("<w:tc>") + c + QStringLiteral("</w:tc>");
        xml += QStringLiteral("</w:tr>");
    }
    return xml + QStringLiteral("</w:tbl>");
}

// A table whose cells are plain texts.
inline QString textTable(const QList<QStringList>& rows)
{
    QList<QStringList> cells;
    for (const QStringList& row : rows) {
        QStringList out;
        for (const QString& text : row)
            out << cell(text);
        cells << out;
    }
    return table(cells);
}

inline const char* namespaces()
{
    return "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
           "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
           "xmlns:w14=\"http://schemas.microsoft.com/office/word/2010/wordml\" "
           "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
           "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
           "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\"";
}

struct Fixture {
    QString body;        // content of <w:body> before the final section properties
    QStringList headers; // content of each <w:hdr>
    QStringList footers; // content of each <w:ftr>
    QString styles;      // <w:style> elements
    QString numbering;   // content of <w:numbering>; none when empty
    QList<QPair<QString, QByteArray>> media; // word/media/<name>, related as rIdImg1, rIdImg2 …
    QList<QPair<QString, QString>> links;    // external hyperlinks (id, url)

    kv::word::Package package() const
    {
        const QString decl = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>");
        QString types = decl
            + QStringLiteral("<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                             "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                             "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                             "<Default Extension=\"png\" ContentType=\"image/png\"/>"
                             "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
                             "<Override PartName=\"/word/styles.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml\"/>");
        QString rels = decl + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                             "<Relationship Id=\"rIdStyles\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles\" Target=\"styles.xml\"/>");
        QString sectPr = QStringLiteral("<w:sectPr>");
        kv::word::Package pkg;
        for (int i = 0; i < headers.size(); ++i) {
            const QString name = QStringLiteral("header%1.xml").arg(i + 1);
            types += QStringLiteral("<Override PartName=\"/word/%1\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>").arg(name);
            rels += QStringLiteral("<Relationship Id=\"rIdH%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"%2\"/>").arg(i + 1).arg(name);
            sectPr += QStringLiteral("<w:headerReference w:type=\"%1\" r:id=\"rIdH%2\"/>").arg(i == 0 ? "default" : "first").arg(i + 1);
            pkg.set(QStringLiteral("word/") + name,
                    (decl + QStringLiteral("<w:hdr %1>").arg(namespaces()) + headers[i] + QStringLiteral("</w:hdr>")).toUtf8());
        }
        for (int i = 0; i < footers.size(); ++i) {
            const QString name = QStringLiteral("footer%1.xml").arg(i + 1);
            types += QStringLiteral("<Override PartName=\"/word/%1\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml\"/>").arg(name);
            rels += QStringLiteral("<Relationship Id=\"rIdF%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/footer\" Target=\"%2\"/>").arg(i + 1).arg(name);
            sectPr += QStringLiteral("<w:footerReference w:type=\"%1\" r:id=\"rIdF%2\"/>").arg(i == 0 ? "default" : "first").arg(i + 1);
            pkg.set(QStringLiteral("word/") + name,
                    (decl + QStringLiteral("<w:ftr %1>").arg(namespaces()) + footers[i] + QStringLiteral("</w:ftr>")).toUtf8());
        }
        sectPr += QStringLiteral("<w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>");
        if (!numbering.isEmpty()) {
            types += QStringLiteral("<Override PartName=\"/word/numbering.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml\"/>");
            rels += QStringLiteral("<Relationship Id=\"rIdNum\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering\" Target=\"numbering.xml\"/>");
            pkg.set(QStringLiteral("word/numbering.xml"),
                    (decl + QStringLiteral("<w:numbering %1>").arg(namespaces()) + numbering + QStringLiteral("</w:numbering>")).toUtf8());
        }
        for (int i = 0; i < media.size(); ++i) {
            rels += QStringLiteral("<Relationship Id=\"rIdImg%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" Target=\"media/%2\"/>").arg(i + 1).arg(media[i].first);
            pkg.set(QStringLiteral("word/media/") + media[i].first, media[i].second);
        }
        for (const auto& link : links)
            rels += QStringLiteral("<Relationship Id=\"%1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/hyperlink\" Target=\"%2\" TargetMode=\"External\"/>").arg(link.first, link.second);
        types += QStringLiteral("</Types>");
        rels += QStringLiteral("</Relationships>");

        pkg.set(QStringLiteral("[Content_Types].xml"), types.toUtf8());
        pkg.set(QStringLiteral("_rels/.rels"),
                (decl + QStringLiteral("<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                                       "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
                                       "</Relationships>")).toUtf8());
        pkg.set(QStringLiteral("word/_rels/document.xml.rels"), rels.toUtf8());
        pkg.set(QStringLiteral("word/styles.xml"),
                (decl + QStringLiteral("<w:styles %1>").arg(namespaces()) + styles + QStringLiteral("</w:styles>")).toUtf8());
        pkg.set(QStringLiteral("word/document.xml"),
                (decl + QStringLiteral("<w:document %1><w:body>").arg(namespaces()) + body + sectPr
                 + QStringLiteral("</w:body></w:document>")).toUtf8());
        return pkg;
    }

    void write(const QString& path) const { package().write(path); }
};

// The parsed XML of one part of a written file, for looking at formatting.
inline bool loadPart(const QString& path, const QString& part, pugi::xml_document& doc)
{
    const QByteArray bytes = kv::word::Package::read(path).data(part);
    return bool(doc.load_buffer(bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata));
}

// The texts of a written part that begin or end with a blank but lack
// xml:space="preserve": an office program drops those blanks ("Vārds:Anna"),
// whatever our own reader makes of them.
inline QStringList blanksLostInOffice(const QString& path, const QString& part = QStringLiteral("word/document.xml"))
{
    pugi::xml_document doc;
    if (!loadPart(path, part, doc))
        return {QStringLiteral("(unreadable part)")};
    QStringList lost;
    for (const pugi::xpath_node& n : doc.select_nodes("//w:t")) {
        const QString text = QString::fromUtf8(n.node().text().get());
        const bool blankAtEdge = !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
        if (blankAtEdge && QString::fromUtf8(n.node().attribute("xml:space").value()) != QLatin1String("preserve"))
            lost << text;
    }
    return lost;
}

} // namespace kv::test::docx
