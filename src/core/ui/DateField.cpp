#include "core/ui/DateField.h"

#include "core/DateFormat.h"
#include "platform/clock/Clock.h"
#include "platform/prompts/Prompts.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMenu>
#include <QStyle>
#include <QtMath>
#include <QWidgetAction>

#include <algorithm>

namespace kv::ui {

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
    return kv::core::ReadDate(text(), kv::core::DateRoad::Typed);
}

void DateField::setDate(const QDate& d)
{
    m_entered = d;
    setText(d.isValid() ? d.toString(kv::core::kDateFormat) : QString());
}

QSize DateField::sizeHint() const
{
    // QLineEdit's own hint is room for 17 'x' with its margins, frame and
    // the calendar button around them; the same with the widest date in
    // place of the x's, or the hint an empty field shows where that is
    // wider ("dd.mm.gggg": letters wider than digits), and a pixel for the
    // cursor after it.
    const QSize room = QLineEdit::sizeHint();
    const QFontMetricsF fm(font());
    QChar widest = u'0';
    for (char16_t c = u'1'; c <= u'9'; ++c)
        if (fm.horizontalAdvance(QChar(c)) > fm.horizontalAdvance(widest))
            widest = QChar(c);
    QString date = QStringLiteral("00.00.0000");
    date.replace(u'0', widest);
    const qreal text = std::max(fm.horizontalAdvance(date), fm.horizontalAdvance(placeholderText()));
    const int xs = 17 * QFontMetrics(font()).horizontalAdvance(u'x');
    return {room.width() - xs + qCeil(text) + 1, room.height()};
}

QSize DateField::minimumSizeHint() const
{
    return {sizeHint().width(), QLineEdit::minimumSizeHint().height()};
}

bool DateField::isEmptyOrValid() const
{
    return text().trimmed().isEmpty() || date().isValid();
}

bool DateField::verify()
{
    if (date().isValid() || (m_optional && text().trimmed().isEmpty()))
        return true;
    {
        // the message takes the focus while it is read: the field is not
        // left by that, and whoever listens for it being left would say
        // the same once more
        const QSignalBlocker telling(this);
        kv::prompts().message(kBadDateMessage, kv::Prompts::Icon::Warning, {}, this);
    }
    setFocus(Qt::OtherFocusReason);
    selectAll();
    return false;
}

void DateField::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isReadOnly() && !verify()) {
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void DateField::normalize()
{
    const QDate d = date();
    if (d.isValid() && text() != d.toString(kv::core::kDateFormat)) {
        const QSignalBlocker still(this); // the same date: no change to tell
        setText(d.toString(kv::core::kDateFormat));
    }
    if ((d.isValid() || (m_optional && text().trimmed().isEmpty())) && d != m_entered) {
        m_entered = d;
        Q_EMIT dateEntered(d);
    }
}

void DateField::pickFromCalendar()
{
    if (isReadOnly())
        return; // a field the user may not change takes no date from the calendar either
    QMenu popup(this);
    auto* calendar = new QCalendarWidget(&popup);
    calendar->setObjectName(QStringLiteral("calendar"));
    calendar->setSelectedDate(date().isValid() ? date() : kv::clock::today());
    auto* holder = new QWidgetAction(&popup);
    holder->setDefaultWidget(calendar);
    popup.addAction(holder);
    const auto pick = [&](const QDate& d) {
        setDate(d);
        m_entered = QDate(); // told below as entered
        normalize();
        popup.close();
    };
    connect(calendar, &QCalendarWidget::clicked, &popup, pick);
    connect(calendar, &QCalendarWidget::activated, &popup, pick);
    popup.exec(mapToGlobal(QPoint(0, height())));
}

bool VerifyDates(std::initializer_list<DateField*> fields)
{
    for (DateField* f : fields)
        if (!f->verify())
            return false;
    return true;
}

} // namespace kv::ui
