#include "core/ui/DateField.h"

#include "platform/clock/Clock.h"

#include <QAction>
#include <QCalendarWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QStyle>
#include <QWidgetAction>

namespace kv::ui {

namespace {

const QString kFormat = QStringLiteral("dd.MM.yyyy");

// Two digits are a year of this century; the callers pass two or four.
int fullYear(const QString& digits)
{
    const int y = digits.toInt();
    return digits.size() == 2 ? 2000 + y : y;
}

} // namespace

QDate ParseTypedDate(const QString& text, const QDate& today)
{
    QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    t.replace(u'/', u'.').replace(u'-', u'.').replace(u',', u'.');
    int day = 0, month = 0, year = today.year();
    if (t.contains(u'.')) {
        static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.(\\d{1,2})\\.?(\\d{2}|\\d{4})?$"));
        const QRegularExpressionMatch m = dotted.match(t);
        if (!m.hasMatch())
            return {};
        day = m.captured(1).toInt();
        month = m.captured(2).toInt();
        if (!m.captured(3).isEmpty())
            year = fullYear(m.captured(3));
    } else {
        static const QRegularExpression digits(QStringLiteral("^\\d+$"));
        if (!digits.match(t).hasMatch() || (t.size() != 4 && t.size() != 6 && t.size() != 8))
            return {};
        day = t.left(2).toInt();
        month = t.mid(2, 2).toInt();
        if (t.size() > 4)
            year = fullYear(t.mid(4));
    }
    return QDate(year, month, day); // invalid for 31.02 and the like
}

DateField::DateField(QWidget* parent) : QLineEdit(parent)
{
    setPlaceholderText(QStringLiteral("dd.mm.gggg"));
    setMaxLength(10);
    QAction* calendar = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendar->setToolTip(QStringLiteral("Kalendārs"));
    connect(calendar, &QAction::triggered, this, &DateField::pickFromCalendar);
    connect(this, &QLineEdit::editingFinished, this, &DateField::normalize);
    connect(this, &QLineEdit::textChanged, this, [this] { Q_EMIT dateChanged(date()); });
}

QDate DateField::date() const
{
    return ParseTypedDate(text(), kv::clock::today());
}

void DateField::setDate(const QDate& d)
{
    setText(d.isValid() ? d.toString(kFormat) : QString());
}

bool DateField::isEmptyOrValid() const
{
    return text().trimmed().isEmpty() || date().isValid();
}

void DateField::normalize()
{
    const QDate d = date();
    if (d.isValid() && text() != d.toString(kFormat))
        setDate(d);
}

void DateField::pickFromCalendar()
{
    if (isReadOnly())
        return; // a field the user may not change takes no date from the calendar either
    QMenu popup(this);
    auto* calendar = new QCalendarWidget(&popup);
    calendar->setSelectedDate(date().isValid() ? date() : kv::clock::today());
    auto* holder = new QWidgetAction(&popup);
    holder->setDefaultWidget(calendar);
    popup.addAction(holder);
    connect(calendar, &QCalendarWidget::clicked, &popup, [&](const QDate& d) {
        setDate(d);
        popup.close();
    });
    connect(calendar, &QCalendarWidget::activated, &popup, [&](const QDate& d) {
        setDate(d);
        popup.close();
    });
    popup.exec(mapToGlobal(QPoint(0, height())));
}

} // namespace kv::ui
