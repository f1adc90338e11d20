#pragma once

#include <QString>
#include <QVector>
#include <functional>

namespace kv::documents {

// A range's text in which every character knows whether it was written in
// the template or came in as a value. Markers and calls are recognised only
// in template characters, so a value holding "<X>", "FLD(" or "SUM<" is never
// evaluated, and a "," or ")" inside a value never splits or closes a call.
class MarkedText {
public:
    // Told of every replacement (position and length in the text as it stood).
    using Sink = std::function<void(int pos, int length, const QString& text)>;

    explicit MarkedText(const QString& templateText, Sink sink = {});

    const QString& text() const { return m_text; }
    int size() const { return int(m_text.size()); }
    bool isLiteral(int pos) const { return m_literal.value(pos, false); }
    // True when the stretch holds a value's character or a paragraph mark.
    bool hasLiteralOrBreak(int pos, int length) const;

    // First position at or after `from` where `needle` stands in template
    // characters only; -1 when none.
    int find(const QString& needle, int from = 0) const;
    // Last such position that begins before `before`; -1 when none.
    int findLast(const QString& needle, int before) const;
    bool contains(const QString& needle) const { return find(needle) >= 0; }
    QString mid(int pos, int length = -1) const { return m_text.mid(pos, length); }

    // Puts `value` (a value: never evaluated again) in place of the stretch.
    void replace(int pos, int length, const QString& value);

private:
    bool templateAt(const QString& needle, int pos) const;
    QString m_text;
    QVector<bool> m_literal;
    Sink m_sink;
};

} // namespace kv::documents
