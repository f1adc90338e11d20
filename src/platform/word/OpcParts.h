#pragma once

#include "platform/word/Package.h"

#include <QString>
#include <map>
#include <memory>
#include <pugixml.hpp>
#include <string>

namespace kv::word::detail {

// The parts of a package with their XML parsed on first use, the package's
// relationships and content types, and the merging of one document's body
// into another.
class OpcParts {
public:
    void load(Package package);
    Package& package() { return m_package; }
    const Package& package() const { return m_package; }
    // Writes every parsed part that changed back into the package; the
    // others keep the package's own bytes.
    void flush();

    // The main document part named by the package relationships.
    QString mainPart() const;
    // Throws WordError when the part is missing or is not well-formed XML.
    pugi::xml_document& xml(const QString& part) const;
    pugi::xml_node body() const;

    // The part a relationship of `part` points to; empty when none or external.
    QString relTarget(const QString& part, const QString& id) const;
    QString relTargetByType(const QString& part, const QString& typeSuffix) const;

    // Appends the body of `other`'s main part to this one's (see Document::append).
    void appendBody(const OpcParts& other);

private:
    struct Rel {
        QString id, type, target, mode;
    };
    QList<Rel> rels(const QString& part) const;
    QString addRel(const QString& part, const QString& type, const QString& target, bool external);
    // The content types and what in them types `part`, its name compared
    // as the package compares part names.
    pugi::xml_node contentTypes() const;
    pugi::xml_node overrideOf(const QString& part) const;
    pugi::xml_node defaultOf(const QString& part) const;
    QString contentTypeOf(const QString& part) const;
    void ensureContentType(const QString& part, const QString& type);
    // `part`, or the first of "<part>_kv1.<ext>", "_kv2" … that no part and
    // no Override names.
    QString freePartName(const QString& part) const;
    // Ids already carried over while one body is appended.
    struct AppendState {
        std::map<QString, QString> rels, numIds, abstractIds;
    };
    QString copyPartFrom(const OpcParts& other, const QString& part);
    QString mapRelationship(const OpcParts& other, const QString& id, AppendState& state);
    QString mapNumId(const OpcParts& other, const QString& numId, AppendState& state);
    void remapIds(pugi::xml_node root, const OpcParts& other, AppendState& state);
    pugi::xml_node numberingRoot(const OpcParts& other);
    void mergeStyles(const OpcParts& other, AppendState& state);

    Package m_package;
    mutable std::map<QString, std::unique_ptr<pugi::xml_document>> m_xml;
    // What each parsed part saves as while the package still holds it as it
    // is: a part that saves the same has not changed.
    mutable std::map<QString, std::string> m_savedAs;
};

} // namespace kv::word::detail
