/*
 * Keeps a package's XML parts as trees, parsed at first use, and writes back those whose content
 * changed. On top of that it looks up and adds relationships and content types, and appends
 * another document's body. While appending, copied content is walked for relationship and list
 * ids; the parts and list definitions they name are brought over as they are met, and the ids
 * rewritten. An AppendState shared by the body and the styles remembers what was brought, so
 * nothing mapped once is copied again in that call.
 */
#include "platform/word/OpcParts.h"

#include "platform/word/ParagraphText.h"

#include <QDir>
#include <QSet>
#include <cstring>
#include <sstream>

namespace kv::word::detail {

namespace {

const char* const kRelNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
const char* const kNumberingRel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/numbering";
const char* const kNumberingType = "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";

bool named(pugi::xml_node node, const char* name)
{
    return std::strcmp(node.name(), name) == 0;
}

// "word/document.xml" gives "word/_rels/document.xml.rels". Without a slash `slash` is -1, and the
// result starts at "_rels/".
QString relsPartOf(const QString& part)
{
    const int slash = int(part.lastIndexOf(QLatin1Char('/')));
    return part.left(slash + 1) + QStringLiteral("_rels/") + part.mid(slash + 1) + QStringLiteral(".rels");
}

QString folderOf(const QString& part)
{
    return part.left(part.lastIndexOf(QLatin1Char('/')) + 1);
}

// A leading slash counts from the package root, anything else from the folder of `part`:
// "../customXml/item1.xml" seen from "word/document.xml" is "customXml/item1.xml". An empty `part`
// stands for the package itself.
QString resolveTarget(const QString& part, const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(target.mid(1));
    return QDir::cleanPath(folderOf(part) + target);
}

// A part name's extension, as it stands: compared as part names are.
QString extensionOf(const QString& part)
{
    const int dot = int(part.lastIndexOf(QLatin1Char('.')));
    return dot < 0 ? QString() : part.mid(dot + 1);
}

// Gives 0 when there is no such element, so callers that add one start numbering at 1.
int maxIntAttribute(pugi::xml_node root, const char* element, const char* attribute)
{
    int best = 0;
    for (pugi::xml_node node : root.children(element))
        best = qMax(best, node.attribute(attribute).as_int());
    return best;
}

std::string saved(const pugi::xml_document& doc)
{
    // Raw format adds no indentation, which would put extra whitespace into the part. xml() and
    // flush() both use this form, so their results can be compared byte for byte.
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
    return out.str();
}

pugi::xml_node insertBeforeOrAppend(pugi::xml_node parent, pugi::xml_node copyOf, pugi::xml_node before)
{
    return before ? parent.insert_copy_before(copyOf, before) : parent.append_copy(copyOf);
}

} // namespace

void OpcParts::load(Package package)
{
    // The trees belong to the former package; nodes taken from them end here.
    m_package = std::move(package);
    m_xml.clear();
    m_savedAs.clear();
}

void OpcParts::flush()
{
    // A part made in memory has no entry in m_savedAs yet, so its first flush writes it. The entry
    // is renewed after writing, and a second flush skips what has not changed since.
    for (const auto& [name, doc] : m_xml) {
        std::string bytes = saved(*doc);
        auto read = m_savedAs.find(name);
        // a part only looked at keeps the template's bytes (and their compressed form)
        if (read != m_savedAs.end() && read->second == bytes)
            continue;
        m_package.set(name, QByteArray(bytes.data(), qsizetype(bytes.size())));
        m_savedAs[name] = std::move(bytes);
    }
}

pugi::xml_document& OpcParts::xml(const QString& part) const
{
    auto found = m_xml.find(part);
    if (found != m_xml.end())
        return *found->second;
    if (!m_package.has(part))
        throw WordError(QStringLiteral("Dokumentā trūkst daļas \"%1\" !!!").arg(part));
    // Each tree sits behind its own pointer, so references and nodes handed out stay good while
    // further parts are parsed and the map grows.
    auto doc = std::make_unique<pugi::xml_document>();
    const QByteArray bytes = m_package.data(part);
    // Default parsing drops text made of whitespace alone, such as a run holding a single space,
    // and the XML declaration; both are kept here so that they survive saving.
    const pugi::xml_parse_result result = doc->load_buffer(
        bytes.constData(), size_t(bytes.size()), pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration,
        pugi::encoding_auto);
    if (!result)
        throw WordError(QStringLiteral("Dokumenta daļa \"%1\" ir bojāta (%2) !!!").arg(part, qs(result.description())));
    // Taken before a caller can change the tree. The package's own bytes would not do for the
    // comparison: they may differ in quoting or spacing though nothing was edited.
    m_savedAs[part] = saved(*doc);
    pugi::xml_document& ref = *doc;
    m_xml.emplace(part, std::move(doc));
    return ref;
}

QList<OpcParts::Rel> OpcParts::rels(const QString& part) const
{
    QList<Rel> out;
    const QString name = part.isEmpty() ? QStringLiteral("_rels/.rels") : relsPartOf(part);
    // A part without a relationships part simply has no relationships; that is no error.
    if (!m_package.has(name))
        return out;
    for (pugi::xml_node rel : xml(name).document_element().children("Relationship"))
        out << Rel{qs(rel.attribute("Id").value()), qs(rel.attribute("Type").value()),
                   qs(rel.attribute("Target").value()), qs(rel.attribute("TargetMode").value())};
    return out;
}

QString OpcParts::mainPart() const
{
    // Matched by the end of the type, since the strict and the transitional form of the format use
    // different address beginnings. The conventional name is tried when no relationship tells, and
    // an empty result means there is no main part.
    for (const Rel& rel : rels({}))
        if (rel.type.endsWith(QLatin1String("/officeDocument")))
            return resolveTarget({}, rel.target);
    return m_package.has(QStringLiteral("word/document.xml")) ? QStringLiteral("word/document.xml") : QString();
}

pugi::xml_node OpcParts::body() const
{
    return xml(mainPart()).document_element().child("w:body");
}

QString OpcParts::relTarget(const QString& part, const QString& id) const
{
    for (const Rel& rel : rels(part))
        if (rel.id == id)
            return rel.mode == QLatin1String("External") ? QString() : resolveTarget(part, rel.target);
    return {};
}

QString OpcParts::relTargetByType(const QString& part, const QString& typeSuffix) const
{
    for (const Rel& rel : rels(part))
        if (rel.type.endsWith(typeSuffix) && rel.mode != QLatin1String("External"))
            return resolveTarget(part, rel.target);
    return {};
}

QString OpcParts::addRel(const QString& part, const QString& type, const QString& target, bool external)
{
    const QString name = relsPartOf(part);
    if (!m_package.has(name)) {
        auto doc = std::make_unique<pugi::xml_document>();
        pugi::xml_node decl = doc->append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        decl.append_attribute("standalone") = "yes";
        doc->append_child("Relationships").append_attribute("xmlns") = kRelNamespace;
        // The empty bytes make the part exist for has(), which rels() asks below. They are never
        // parsed, because xml() finds the tree in m_xml first, and flush() puts the real content
        // in their place.
        m_package.set(name, {});
        m_xml[name] = std::move(doc);
    }
    QSet<QString> taken;
    for (const Rel& rel : rels(part))
        taken << rel.id;
    // The first free number is taken: with rIdKv1 and rIdKv2 present, from an earlier append for
    // instance, the new id is rIdKv3.
    int n = 1;
    while (taken.contains(QStringLiteral("rIdKv%1").arg(n)))
        ++n;
    const QString id = QStringLiteral("rIdKv%1").arg(n);
    pugi::xml_node rel = xml(name).document_element().append_child("Relationship");
    rel.append_attribute("Id") = u8(id).c_str();
    rel.append_attribute("Type") = u8(type).c_str();
    rel.append_attribute("Target") = u8(target).c_str();
    if (external)
        rel.append_attribute("TargetMode") = "External";
    return id;
}

pugi::xml_node OpcParts::contentTypes() const
{
    return xml(QStringLiteral("[Content_Types].xml")).document_element();
}

pugi::xml_node OpcParts::overrideOf(const QString& part) const
{
    // Part names are kept without a leading slash here, but the content types list writes them
    // with one.
    const QString partName = QLatin1Char('/') + part;
    for (pugi::xml_node o : contentTypes().children("Override"))
        if (Package::sameName(qs(o.attribute("PartName").value()), partName))
            return o;
    return {};
}

pugi::xml_node OpcParts::defaultOf(const QString& part) const
{
    const QString ext = extensionOf(part);
    for (pugi::xml_node def : contentTypes().children("Default"))
        if (Package::sameName(qs(def.attribute("Extension").value()), ext))
            return def;
    return {};
}

QString OpcParts::contentTypeOf(const QString& part) const
{
    // An Override for the part itself goes before the Default of its extension.
    if (pugi::xml_node o = overrideOf(part))
        return qs(o.attribute("ContentType").value());
    if (pugi::xml_node def = defaultOf(part))
        return qs(def.attribute("ContentType").value());
    return {};
}

void OpcParts::ensureContentType(const QString& part, const QString& type)
{
    if (type.isEmpty() || contentTypeOf(part) == type)
        return;
    // one type a part: an Override of the part that says otherwise is set right
    if (pugi::xml_node o = overrideOf(part)) {
        o.attribute("ContentType").set_value(u8(type).c_str());
        return;
    }
    pugi::xml_node types = contentTypes();
    const QString ext = extensionOf(part);
    // A PNG picture in a package without a Default for "png" gets one, and the next PNG then needs
    // no entry. XML types get an Override instead, because parts of many types share the extension
    // "xml"; so does a part whose extension already has a Default of another type.
    if (!defaultOf(part) && !type.endsWith(QLatin1String("+xml")) && !ext.isEmpty()) {
        pugi::xml_node def = types.prepend_child("Default");
        def.append_attribute("Extension") = u8(ext).c_str();
        def.append_attribute("ContentType") = u8(type).c_str();
        return;
    }
    pugi::xml_node o = types.append_child("Override");
    o.append_attribute("PartName") = u8(QLatin1Char('/') + part).c_str();
    o.append_attribute("ContentType") = u8(type).c_str();
}

QString OpcParts::freePartName(const QString& part) const
{
    // An Override whose part is gone (a template edited by hand or by a
    // tool) still types the name: a part given it would take that type.
    QString name = part;
    const int dot = int(part.lastIndexOf(QLatin1Char('.')));
    const QString base = dot < 0 ? part : part.left(dot);
    const QString ext = dot < 0 ? QString() : part.mid(dot);
    // If "word/media/image1.png" is taken, "word/media/image1_kv1.png" is tried, then "_kv2",
    // until neither a part nor an Override has the name.
    for (int n = 1; m_package.has(name) || overrideOf(name); ++n)
        name = base + QStringLiteral("_kv%1").arg(n) + ext;
    return name;
}

QString OpcParts::copyPartFrom(const OpcParts& other, const QString& part)
{
    const QString name = freePartName(part);
    m_package.set(name, other.m_package.data(part));
    ensureContentType(name, other.contentTypeOf(part));
    return name;
}

QString OpcParts::mapRelationship(const OpcParts& other, const QString& id, AppendState& state)
{
    // A picture used several times in the appended content is copied once, and its places share
    // the new id.
    auto done = state.rels.find(id);
    if (done != state.rels.end())
        return done->second;
    const QString otherMain = other.mainPart();
    const QString main = mainPart();
    for (const Rel& rel : other.rels(otherMain)) {
        if (rel.id != id)
            continue;
        QString newId;
        if (rel.mode == QLatin1String("External")) {
            // A link has no part to copy; its address is carried over as it stands.
            newId = addRel(main, rel.type, rel.target, true);
        } else {
            const QString source = resolveTarget(otherMain, rel.target);
            if (!other.m_package.has(source))
                return id;
            const QString copied = copyPartFrom(other, source);
            const QString folder = folderOf(main);
            // The target is written relative to the main part's folder: with "word/document.xml",
            // a copy at "word/media/a.png" becomes "media/a.png", while one at "media/a.png"
            // becomes "/media/a.png", counted from the root.
            const QString target = copied.startsWith(folder) ? copied.mid(folder.size()) : QLatin1Char('/') + copied;
            newId = addRel(main, rel.type, target, false);
        }
        state.rels[id] = newId;
        return newId;
    }
    return id;
}

// Gives the root of this document's list definitions, making and registering the part when there
// is none. In that case `other` must have a numbering part, as mapNumId() checks before calling.
pugi::xml_node OpcParts::numberingRoot(const OpcParts& other)
{
    const QString main = mainPart();
    const QString existing = relTargetByType(main, QStringLiteral("/numbering"));
    if (!existing.isEmpty() && m_package.has(existing))
        return xml(existing).document_element();
    const QString part = freePartName(folderOf(main) + QStringLiteral("numbering.xml"));
    auto doc = std::make_unique<pugi::xml_document>();
    pugi::xml_node decl = doc->append_child(pugi::node_declaration);
    decl.append_attribute("version") = "1.0";
    decl.append_attribute("encoding") = "UTF-8";
    decl.append_attribute("standalone") = "yes";
    pugi::xml_node root = doc->append_child("w:numbering");
    const QString otherPart = other.relTargetByType(other.mainPart(), QStringLiteral("/numbering"));
    // The definitions copied in later use the other part's prefixes, so a new root has to declare
    // them.
    for (pugi::xml_attribute a : other.xml(otherPart).document_element().attributes())
        if (std::strncmp(a.name(), "xmlns", 5) == 0 || std::strcmp(a.name(), "mc:Ignorable") == 0)
            root.append_attribute(a.name()) = a.value();
    // As in addRel(), the empty entry makes the part known to the package until flush() fills it.
    m_package.set(part, {});
    m_xml[part] = std::move(doc);
    addRel(main, QString::fromLatin1(kNumberingRel), part.mid(folderOf(main).size()), false);
    ensureContentType(part, QString::fromLatin1(kNumberingType));
    return root;
}

QString OpcParts::mapNumId(const OpcParts& other, const QString& numId, AppendState& state)
{
    // Number 0 is no list: it switches off numbering a style would give, and must stay 0.
    if (numId.isEmpty() || numId == QLatin1String("0"))
        return numId;
    // Paragraphs of one list must get the same new number, or each would start a list of its own.
    auto done = state.numIds.find(numId);
    if (done != state.numIds.end())
        return done->second;
    const QString otherPart = other.relTargetByType(other.mainPart(), QStringLiteral("/numbering"));
    if (otherPart.isEmpty() || !other.m_package.has(otherPart))
        return numId;
    pugi::xml_node otherRoot = other.xml(otherPart).document_element();
    pugi::xml_node num = otherRoot.find_child_by_attribute("w:num", "w:numId", u8(numId).c_str());
    if (!num)
        return numId;
    pugi::xml_node root = numberingRoot(other);
    pugi::xml_node cleanup = root.child("w:numIdMacAtCleanup");

    const QString oldAbstract = qs(num.child("w:abstractNumId").attribute("w:val").value());
    QString newAbstract;
    // Several w:num may rest on one w:abstractNum, which is then copied for the first of them and
    // reused.
    if (auto known = state.abstractIds.find(oldAbstract); known != state.abstractIds.end()) {
        newAbstract = known->second;
    } else {
        pugi::xml_node abstract =
            otherRoot.find_child_by_attribute("w:abstractNum", "w:abstractNumId", u8(oldAbstract).c_str());
        newAbstract = QString::number(maxIntAttribute(root, "w:abstractNum", "w:abstractNumId") + 1);
        if (abstract) {
            // The format wants all w:abstractNum before the first w:num, and w:numIdMacAtCleanup
            // last. The copy therefore goes before the first w:num, else before the cleanup
            // element, else to the end.
            pugi::xml_node firstNum = root.child("w:num");
            pugi::xml_node copy = insertBeforeOrAppend(root, abstract, firstNum ? firstNum : cleanup);
            copy.attribute("w:abstractNumId").set_value(u8(newAbstract).c_str());
            // A list keeps its own identity instead of continuing a list of this document.
            copy.remove_child("w:nsid");
        }
        state.abstractIds[oldAbstract] = newAbstract;
    }
    // One above the highest number in use cannot meet an existing list: with 2 and 7 present the
    // copy becomes 8.
    const QString newNum = QString::number(maxIntAttribute(root, "w:num", "w:numId") + 1);
    pugi::xml_node copy = insertBeforeOrAppend(root, num, cleanup);
    copy.attribute("w:numId").set_value(u8(newNum).c_str());
    copy.child("w:abstractNumId").attribute("w:val").set_value(u8(newAbstract).c_str());
    state.numIds[numId] = newNum;
    return newNum;
}

void OpcParts::remapIds(pugi::xml_node root, const OpcParts& other, AppendState& state)
{
    // To be run once on a copy: a second pass would take the new ids for ids of the other document
    // and map them again. The root is included, as it may carry such an attribute itself.
    for (pugi::xpath_node hit : root.select_nodes("descendant-or-self::*")) {
        pugi::xml_node node = hit.node();
        for (pugi::xml_attribute a : node.attributes())
            if (std::strncmp(a.name(), "r:", 2) == 0)
                a.set_value(u8(mapRelationship(other, qs(a.value()), state)).c_str());
        if (named(node, "w:numId"))
            node.attribute("w:val").set_value(u8(mapNumId(other, qs(node.attribute("w:val").value()), state)).c_str());
    }
}

void OpcParts::mergeStyles(const OpcParts& other, AppendState& state)
{
    const QString part = relTargetByType(mainPart(), QStringLiteral("/styles"));
    const QString otherPart = other.relTargetByType(other.mainPart(), QStringLiteral("/styles"));
    if (part.isEmpty() || otherPart.isEmpty() || !m_package.has(part) || !other.m_package.has(otherPart))
        return;
    pugi::xml_node root = xml(part).document_element();
    // Where both documents have a style id, this document's style stays, and the appended content
    // takes on its look.
    QSet<QString> known;
    for (pugi::xml_node style : root.children("w:style"))
        known << qs(style.attribute("w:styleId").value());
    for (pugi::xml_node style : other.xml(otherPart).document_element().children("w:style")) {
        const QString id = qs(style.attribute("w:styleId").value());
        if (known.contains(id))
            continue;
        // A style can name a list too. With the shared state it gets the number already given to
        // the body's paragraphs of that list.
        remapIds(root.append_copy(style), other, state);
        known << id;
    }
}

void OpcParts::appendBody(const OpcParts& other)
{
    pugi::xml_node root = xml(mainPart()).document_element();
    pugi::xml_node otherRoot = other.xml(other.mainPart()).document_element();
    // Namespaces the appended content uses must be declared here too.
    for (pugi::xml_attribute a : otherRoot.attributes())
        if (std::strncmp(a.name(), "xmlns:", 6) == 0 && !root.attribute(a.name()))
            root.append_attribute(a.name()) = a.value();
    // The two prefix lists are joined without repeats: "w14 w15" and "w14 wp14" give "w14 w15
    // wp14". This follows the loop above because a prefix listed here must be declared.
    if (pugi::xml_attribute ignorable = otherRoot.attribute("mc:Ignorable")) {
        QStringList prefixes = qs(root.attribute("mc:Ignorable").value()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString& prefix : qs(ignorable.value()).split(QLatin1Char(' '), Qt::SkipEmptyParts))
            if (!prefixes.contains(prefix))
                prefixes << prefix;
        if (!root.attribute("mc:Ignorable"))
            root.append_attribute("mc:Ignorable");
        root.attribute("mc:Ignorable").set_value(u8(prefixes.join(QLatin1Char(' '))).c_str());
    }

    pugi::xml_node body = root.child("w:body");
    // The body's closing w:sectPr holds the page setup of the last section and has to stay last,
    // so new content goes in front of it.
    pugi::xml_node anchor = named(body.last_child(), "w:sectPr") ? body.last_child() : pugi::xml_node();
    AppendState state;
    for (pugi::xml_node child : other.body().children()) {
        if (child.type() != pugi::node_element || named(child, "w:sectPr"))
            continue;
        pugi::xml_node copy = insertBeforeOrAppend(body, child, anchor);
        // Page setup and notes of the other document stay behind: they refer
        // to parts (headers, comments, footnotes) this document does not hold.
        std::vector<pugi::xml_node> doomed;
        for (pugi::xpath_node hit : copy.select_nodes(
                 "descendant-or-self::w:sectPr | descendant-or-self::w:commentRangeStart | "
                 "descendant-or-self::w:commentRangeEnd | descendant-or-self::w:commentReference | "
                 "descendant-or-self::w:footnoteReference | descendant-or-self::w:endnoteReference"))
            doomed.push_back(hit.node());
        for (pugi::xml_node node : doomed)
            node.parent().remove_child(node);
        dropUniqueIds(copy);
        // Runs after the page setup is taken out; otherwise its header and footer references would
        // bring those parts over as well.
        remapIds(copy, other, state);
    }
    mergeStyles(other, state);
    // The empty paragraph also keeps a table at the end of this content apart from a table
    // appended next.
    if (anchor)
        body.insert_child_before("w:p", anchor);
    else
        body.append_child("w:p");
}

} // namespace kv::word::detail
