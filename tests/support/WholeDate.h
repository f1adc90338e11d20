#pragma once

#include "core/ui/DateField.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QSignalBlocker>

namespace kv::test {

// Whether the field shows `text` whole: painted with the cursor after it,
// the text still starts where the field's text starts. A field too narrow
// scrolls its text to keep the cursor in view, and the text shows cut, as
// ")8.08.2088". The window is not told of the trial text.
inline bool ShowsWhole(kv::ui::DateField* field, const QString& text)
{
    const QSignalBlocker quiet(field);
    const QString before = field->text();
    field->setText(text);
    const auto cursorX = [field](int position) {
        field->setCursorPosition(position);
        field->grab(); // painting scrolls the text to the cursor
        return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
    };
    const int start = cursorX(0);
    const int end = cursorX(int(text.size()));
    field->setText(before);
    return end - start >= qRound(QFontMetricsF(field->font()).horizontalAdvance(text));
}

inline bool ShowsWholeDate(kv::ui::DateField* field)
{
    return ShowsWhole(field, QStringLiteral("28.08.2088"));
}

// Whether an empty field shows its hint whole. The hint is painted in the
// same room as a text, cut short with "…" where that room is too narrow for
// it; a text that fits there unscrolled fits as a hint too.
inline bool ShowsWholeHint(kv::ui::DateField* field)
{
    return !field->placeholderText().isEmpty() && ShowsWhole(field, field->placeholderText());
}

// The program's type half as large again while this lives, as on a
// workstation set to larger type; windows built meanwhile are built in it.
// A width fixed in pixels shows there.
class LargerType {
public:
    LargerType() : m_font(QApplication::font())
    {
        QFont large = m_font;
        large.setPointSizeF(m_font.pointSizeF() * 1.5);
        QApplication::setFont(large);
    }
    ~LargerType() { QApplication::setFont(m_font); }
    LargerType(const LargerType&) = delete;
    LargerType& operator=(const LargerType&) = delete;

private:
    QFont m_font;
};

} // namespace kv::test
