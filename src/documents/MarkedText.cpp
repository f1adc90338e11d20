/*
 * Keeps a text and a flag per character in step, so that searches match only template characters
 * and pass over inserted values.
 */
#include "documents/MarkedText.h"

namespace kv::documents {

MarkedText::MarkedText(const QString& templateText, Sink sink)
    : m_text(templateText), m_literal(templateText.size(), false), m_sink(std::move(sink))
{
}

bool MarkedText::hasLiteralOrBreak(int pos, int length) const
{
    for (int i = pos; i < pos + length && i < size(); ++i)
        if (m_literal[i] || m_text[i] == QLatin1Char('\r'))
            return true;
    return false;
}

bool MarkedText::templateAt(const QString& needle, int pos) const
{
    if (pos < 0 || pos + needle.size() > m_text.size())
        return false;
    for (int i = 0; i < needle.size(); ++i)
        if (m_literal[pos + i] || m_text[pos + i] != needle[i])
            return false;
    return true;
}

int MarkedText::find(const QString& needle, int from) const
{
    // A hit touching a value's character is skipped, and the search resumes one character later,
    // so overlapping candidates are still tried.
    for (int at = int(m_text.indexOf(needle, qMax(0, from))); at >= 0; at = int(m_text.indexOf(needle, at + 1)))
        if (templateAt(needle, at))
            return at;
    return -1;
}

int MarkedText::findLast(const QString& needle, int before) const
{
    // With before at 0 the loop never starts; lastIndexOf would take -1 as the end of the text.
    for (int at = before - 1; at >= 0; --at) {
        at = int(m_text.lastIndexOf(needle, at));
        if (at < 0)
            return -1;
        if (templateAt(needle, at))
            return at;
    }
    return -1;
}

void MarkedText::replace(int pos, int length, const QString& value)
{
    // The sink runs before the text changes, so its position and length refer to the old text.
    if (m_sink)
        m_sink(pos, length, value);
    m_text.replace(pos, length, value);
    m_literal.remove(pos, length);
    m_literal.insert(pos, value.size(), true);
}

} // namespace kv::documents
