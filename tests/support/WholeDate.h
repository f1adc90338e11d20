#pragma once

#include "core/ui/DateField.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QSignalBlocker>

namespace kv::test {

// Whether the field shows "28.08.2088" whole: painted with the cursor after
// it, the date still starts where the field's text starts. A field too
// narrow scrolls its text to keep the cursor in view, and the date shows
// cut, as ")8.08.2088". The window is not told of the trial text.
inline bool ShowsWholeDate(kv::ui::DateField* field)
{
    const QSignalBlocker quiet(field);
    const QString before = field->text();
    const QString date = QStringLiteral("28.08.2088");
    field->setText(date);
    const auto cursorX = [field](int position) {
        field->setCursorPosition(position);
        field->grab(); // painting scrolls the text to the cursor
        return field->inputMethodQuery(Qt::ImCursorRectangle).toRect().x();
    };
    const int start = cursorX(0);
    const int end = cursorX(int(date.size()));
    field->setText(before);
    return end - start >= qRound(QFontMetricsF(field->font()).horizontalAdvance(date));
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
