/*
 * Moves a record between its columns and the widgets of a form. Each binding call appends an entry
 * that ties a column to a widget or a button group; fill() then writes a record into the widgets
 * and keeps a copy, and collect() reads the widgets back into a record. Both directions share that
 * copy and the marks held as dynamic properties on the widgets, so a number field or a check box
 * left alone gives back its stored value, not one read from the screen. Bindings therefore come
 * first, then fill(), then collect(). A field that cannot be read is reported by its column name,
 * which focus() takes to bring the control up.
 */
#include "core/ui/RecordBinder.h"

#include "platform/db/Query.h"

#include "core/DateFormat.h"
#include "core/ValueItems.h"
#include "core/ui/DateField.h"

#include "core/ui/GridColumns.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTabWidget>

namespace kv::ui {

using kv::core::Record;
using kv::core::RecordStore;
using kv::core::TableDef;


namespace {
// Set by textEdited on number fields and by clicked on check boxes, cleared at each fill. A
// property never set reads as false, so a widget not yet filled counts as untouched.
const char* kTouched = "kv_touched";
const char* kShown = "kv_shown"; // the text fill() put into a number field

// Only a text of no characters becomes NULL: blanks alone are kept as typed, and a stored empty
// string comes back as NULL.
QVariant textOrNull(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

// setText() does not emit textEdited, so filling never marks the field as typed in; the text is
// remembered to notice a later setText() by the window.
void showNumber(QLineEdit* e, const QString& text)
{
    e->setText(text);
    e->setProperty(kShown, text);
    e->setProperty(kTouched, false);
}

// Whether the user typed in a number field, or the window changed its text,
// since it was filled: only then does its text say the value.
bool changedSinceFill(const QLineEdit* e)
{
    // Both tests are needed. A user who turns a shown 102.02 into 102.03 and back has typed
    // 102.02, though the text compares equal; a text set by the window emits no textEdited and is
    // seen only by the comparison.
    return e->property(kTouched).toBool() || e->text() != e->property(kShown).toString();
}
} // namespace

QString RecordBinder::numberText(const QVariant& value, int decimals)
{
    if (!value.isValid() || value.isNull())
        return {};
    return FormatNumber(value.toDouble(), decimals);
}

// On failure `value` is left as it was and `error`, when given, gets the reason; on success
// `error` is not touched.
bool RecordBinder::readNumber(const QString& text, const kv::core::AmountField& field, double* value, QString* error)
{
    const kv::core::AmountReading r = kv::core::ReadAmount(text, field);
    if (!r.ok()) {
        if (error)
            *error = r.error;
        return false;
    }
    *value = kv::core::ToDouble(*r.value);
    return true;
}

// A blank text counts as success with `empty` set and `date` untouched, so callers look at `empty`
// before they use `date`. A text that is no date leaves an invalid QDate there and gives false.
bool RecordBinder::readDate(const QString& text, QDate* date, bool* empty)
{
    *empty = text.trimmed().isEmpty();
    if (*empty)
        return true;
    *date = kv::core::ReadDate(text, kv::core::DateRoad::Typed);
    return date->isValid();
}

// The order of these calls matters later: collect() reports the first bad field in it, and
// widget() returns the first entry of a name. The entries hold plain pointers used again at each
// fill and collect, so the widgets must live as long as the binder is in use.
void RecordBinder::add(Kind kind, QWidget* w, const QString& column, int decimals, QButtonGroup* group)
{
    if (w && w->objectName().isEmpty())
        w->setObjectName(column);
    m_bindings << Binding{kind, column, w, group, decimals};
}

void RecordBinder::addNumeric(Kind kind, QWidget* w, const QString& column, const kv::core::AmountField& field, int decimals)
{
    add(kind, w, column, decimals);
    // Relies on add() having just appended this entry. A combo box bound this way fails the cast
    // below and gets no mark; collect() reads it by its entry and text instead.
    m_bindings.last().field = field;
    // once typed in, a field's value counts, not whether its text looks as before
    if (auto* e = qobject_cast<QLineEdit*>(w))
        QObject::connect(e, &QLineEdit::textEdited, e, [e] { e->setProperty(kTouched, true); });
}

void RecordBinder::text(QLineEdit* edit, const QString& column, int maxLength)
{
    if (maxLength > 0)
        edit->setMaxLength(maxLength);
    add(Kind::Text, edit, column);
}

void RecordBinder::memo(QPlainTextEdit* edit, const QString& column)
{
    add(Kind::Memo, edit, column);
}

void RecordBinder::comboText(QComboBox* combo, const QString& column, int maxLength)
{
    // lineEdit() is null for a list the user cannot type into, so a combo box must be made
    // editable before it is bound for the limit to hold.
    if (maxLength > 0 && combo->lineEdit())
        combo->lineEdit()->setMaxLength(maxLength);
    add(Kind::ComboText, combo, column);
}

void RecordBinder::comboInteger(QComboBox* combo, const QString& column, const QString& name)
{
    addNumeric(Kind::ComboInteger, combo, column, kv::core::IntegerField(name, true), 0);
}

void RecordBinder::comboKey(QComboBox* combo, const QString& column)
{
    add(Kind::ComboKey, combo, column);
}

void RecordBinder::integer(QLineEdit* edit, const QString& column, const QString& name)
{
    addNumeric(Kind::Integer, edit, column, kv::core::IntegerField(name, true), 0);
}

void RecordBinder::number(QLineEdit* edit, const QString& column, const QString& name, int decimals)
{
    addNumeric(Kind::Number, edit, column, kv::core::NumberField(name, decimals, true), decimals);
}

// `shownDecimals` rules only the text fill() writes; what may be typed follows `field`. In
// number() one count of decimals serves both.
void RecordBinder::amount(QLineEdit* edit, const QString& column, const kv::core::AmountField& field, int shownDecimals)
{
    edit->setAlignment(Qt::AlignRight);
    addNumeric(Kind::Amount, edit, column, field, shownDecimals);
}

QString RecordBinder::amountText(const QVariant& value, int decimals)
{
    if (!value.isValid() || value.isNull())
        return {};
    const QChar point = kv::core::WorkstationDecimalPoint();
    // A scaled integer is formatted from its units and scale, without a detour through a double
    // and its binary rounding. Values of other types go the second way.
    if (value.metaType() == QMetaType::fromType<kv::db::ScaledInt>()) {
        const auto x = value.value<kv::db::ScaledInt>();
        return kv::core::FixedText(x.units, x.scale, decimals, point);
    }
    return kv::core::FixedText(value.toDouble(), decimals, point);
}

void RecordBinder::date(DateField* edit, const QString& column)
{
    // an empty field is NULL; a date the record needs is the rules' to ask for
    edit->setOptional(true);
    add(Kind::Date, edit, column);
}

// clicked comes from the user's action and not from setChecked(), so fill() can set the box
// without marking it.
void RecordBinder::flag(QCheckBox* box, const QString& column)
{
    // a box the user never clicks keeps what the row holds, NULL included
    QObject::connect(box, &QAbstractButton::clicked, box, [box] { box->setProperty(kTouched, true); });
    add(Kind::Flag, box, column);
}

// The group's button ids are the column's values, so each button needs its id set accordingly; -1
// cannot be one, as checkedId() uses it for no button. The entry has no widget, which is why other
// methods look at the group when the widget is null.
void RecordBinder::choice(QButtonGroup* group, const QString& column)
{
    add(Kind::Choice, nullptr, column, 0, group);
}

// `name` need not be a column: filling, collecting and locking pass this entry by, while widget()
// and focus() find it like the others.
void RecordBinder::focusTarget(QWidget* widget, const QString& name)
{
    add(Kind::FocusOnly, widget, name);
}

void RecordBinder::fill(const Record& record)
{
    m_original = record;
    fillBindings(record, false);
}

// Lays the given values over the remembered record, so they count as the stored ones from now on.
// Widgets of the other columns keep what the user typed, and their marks.
void RecordBinder::fillColumns(const Record& values)
{
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        m_original[it.key()] = it.value();
    fillBindings(values, true);
}

void RecordBinder::fillBindings(const Record& record, bool onlyGiven)
{
    for (const Binding& b : m_bindings) {
        // Asks whether the column is given, not whether it has a value: a column given as NULL
        // empties its widget. In a full fill, a column the record lacks does the same.
        if (b.kind == Kind::FocusOnly || (onlyGiven && !record.contains(b.column)))
            continue;
        const QVariant v = record.value(b.column);
        switch (b.kind) {
        case Kind::FocusOnly:
            break;
        case Kind::Text:
            static_cast<QLineEdit*>(b.widget)->setText(v.toString());
            break;
        case Kind::Memo:
            static_cast<QPlainTextEdit*>(b.widget)->setPlainText(v.toString());
            break;
        case Kind::ComboText:
        case Kind::ComboInteger: {
            auto* c = static_cast<QComboBox*>(b.widget);
            const QString t = v.isNull() || !v.isValid() ? QString() : v.toString();
            // items filled from the database show their values blanked; the stored value finds its own
            const int i = kv::core::FindValue(c, t);
            if (c->isEditable()) {
                // the list opens on the value, or on its top when it does not
                // hold the value; an empty entry is never the one chosen
                c->setCurrentIndex(t.isEmpty() ? -1 : i);
                if (c->currentIndex() < 0)
                    c->view()->scrollToTop(); // where an earlier record left it otherwise
                // Comes after the index, since setting the index writes the edit's text itself. A
                // value the list does not hold still shows as its own text.
                c->setEditText(c->currentIndex() < 0 ? t : c->itemText(c->currentIndex()));
            } else {
                // For an empty value the list's blank entry is chosen if it has one, otherwise no
                // entry.
                c->setCurrentIndex(t.isEmpty() ? (c->findText(QString()) >= 0 ? c->findText(QString()) : -1) : i);
            }
            break;
        }
        case Kind::ComboKey: {
            auto* c = static_cast<QComboBox*>(b.widget);
            // The key is looked up in the items' data, not their text. A key the list lacks gives
            // -1, which collect() takes as a sign to keep the stored key.
            c->setCurrentIndex(v.isValid() && !v.isNull() ? c->findData(v.toInt()) : -1);
            break;
        }
        case Kind::Integer:
            showNumber(static_cast<QLineEdit*>(b.widget), v.isValid() && !v.isNull() ? QString::number(v.toLongLong()) : QString());
            break;
        case Kind::Number:
            showNumber(static_cast<QLineEdit*>(b.widget), numberText(v, b.decimals));
            break;
        case Kind::Amount:
            showNumber(static_cast<QLineEdit*>(b.widget), amountText(v, b.decimals));
            break;
        case Kind::Date: {
            // Of a date with a time only the date is shown, and collect() hands back a plain date.
            const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
            static_cast<DateField*>(b.widget)->setDate(d);
            break;
        }
        case Kind::Flag: {
            auto* box = static_cast<QCheckBox*>(b.widget);
            box->setChecked(v.toString() == QLatin1String("T"));
            box->setProperty(kTouched, false);
            break;
        }
        case Kind::Choice: {
            // An exclusive group refuses to uncheck its checked button, so a NULL could not clear
            // an earlier record's choice; the rule is lifted for the loop and then put back. The
            // NULL test matters too: toInt() gives 0 for it and would check a button with id 0.
            const bool exclusive = b.group->exclusive();
            b.group->setExclusive(false);
            for (QAbstractButton* btn : b.group->buttons())
                btn->setChecked(v.isValid() && !v.isNull() && b.group->id(btn) == v.toInt());
            b.group->setExclusive(exclusive);
            break;
        }
        }
    }
}

// A read-only amount does not count as left empty, since the user could not fill it.
bool RecordBinder::leftEmpty(const Binding& b)
{
    const auto* e = qobject_cast<const QLineEdit*>(b.widget);
    return b.kind == Kind::Amount && e && !e->isReadOnly() && e->text().trimmed().isEmpty();
}

// collect() turns an emptied amount into NULL without complaint; a caller that needs every amount
// filled asks here. The first empty one in binding order is named, an empty string means there is
// none.
QString RecordBinder::emptyAmount(QString* message) const
{
    for (const Binding& b : m_bindings)
        if (leftEmpty(b)) {
            if (message)
                *message = kv::core::ReadAmount(QString(), b.field).error + QStringLiteral(" !!!");
            return b.column;
        }
    return {};
}

// Goes through all the bindings even after a failure but reports only the first. An empty result
// means every field was read; otherwise the record is partly written and its failed columns hold
// no new value. Columns without a binding are left alone.
QString RecordBinder::collect(Record& record, QString* message) const
{
    QString badColumn, badMessage;
    auto fail = [&](const Binding& b, const QString& m) {
        if (badColumn.isEmpty()) {
            badColumn = b.column;
            badMessage = m;
        }
    };
    for (const Binding& b : m_bindings) {
        if (b.kind == Kind::FocusOnly)
            continue;
        // Inserts the column when the record lacks it, so a field that fails below still leaves
        // its column there, as NULL if it was not there before.
        QVariant& out = record[b.column];
        switch (b.kind) {
        case Kind::FocusOnly:
            break;
        case Kind::Text:
            out = textOrNull(static_cast<QLineEdit*>(b.widget)->text());
            break;
        case Kind::Memo:
            out = textOrNull(static_cast<QPlainTextEdit*>(b.widget)->toPlainText());
            break;
        case Kind::ComboText: {
            auto* c = static_cast<QComboBox*>(b.widget);
            // a list the user cannot type into keeps a stored value it does not offer
            out = !c->isEditable() && c->currentIndex() < 0 ? m_original.value(b.column) : textOrNull(kv::core::CurrentValue(c));
            break;
        }
        case Kind::ComboInteger: {
            auto* c = static_cast<QComboBox*>(b.widget);
            if (!c->isEditable() && c->currentIndex() < 0) {
                out = m_original.value(b.column);
                break;
            }
            const QString t = kv::core::CurrentValue(c).trimmed();
            if (t.isEmpty()) {
                out = QVariant();
            } else {
                const kv::core::AmountReading r = kv::core::ReadAmount(t, b.field);
                if (r.ok())
                    out = int(r.value->units);
                else
                    fail(b, r.error + QStringLiteral(" !!!"));
            }
            break;
        }
        case Kind::ComboKey: {
            auto* c = static_cast<QComboBox*>(b.widget);
            // Three outcomes: an entry with a key gives the key, an entry without data gives NULL,
            // and no entry chosen gives the stored key back.
            if (c->currentIndex() >= 0)
                out = c->currentData().isValid() ? QVariant(c->currentData().toInt()) : QVariant();
            else
                out = m_original.value(b.column);
            break;
        }
        case Kind::Integer:
        case Kind::Number:
        case Kind::Amount: {
            const auto* e = static_cast<QLineEdit*>(b.widget);
            const QString t = e->text();
            const bool empty = t.trimmed().isEmpty();
            // not typed in: the stored value exactly (a price of 102.024793
            // shown as 102.02 stays as it is)
            if (!changedSinceFill(e)) {
                out = m_original.value(b.column);
                break;
            }
            // Tested before ReadAmount(), so a number the user deleted becomes NULL and not an
            // error.
            if (empty) {
                out = QVariant();
                break;
            }
            const kv::core::AmountReading r = kv::core::ReadAmount(t, b.field);
            if (!r.ok())
                fail(b, r.error + QStringLiteral(" !!!"));
            else if (b.kind == Kind::Integer)
                out = int(r.value->units);
            else if (b.kind == Kind::Number)
                out = kv::core::ToDouble(*r.value);
            else
                out = QVariant::fromValue(kv::db::ScaledInt{r.value->units, r.value->scale});
            break;
        }
        case Kind::Date: {
            QDate d;
            bool empty = false;
            if (!readDate(static_cast<QLineEdit*>(b.widget)->text(), &d, &empty))
                fail(b, kBadDateMessage);
            else
                out = empty ? QVariant() : QVariant(d);
            break;
        }
        // A NULL shows as an unchecked box and stays NULL while nobody clicks; clicked on and off
        // again, the same box gives "F".
        case Kind::Flag: {
            auto* box = static_cast<QCheckBox*>(b.widget);
            if (box->property(kTouched).toBool())
                out = box->isChecked() ? QStringLiteral("T") : QStringLiteral("F");
            else
                out = m_original.value(b.column);
            break;
        }
        case Kind::Choice: {
            const int id = b.group->checkedId();
            out = id == -1 ? QVariant() : QVariant(id);
            break;
        }
        }
    }
    if (message)
        *message = badMessage;
    return badColumn;
}

// A choice answers with the first button of its group. An unknown name, or a group without
// buttons, gives nullptr.
QWidget* RecordBinder::widget(const QString& column) const
{
    for (const Binding& b : m_bindings)
        if (b.column == column)
            return b.widget ? b.widget : (b.group && !b.group->buttons().isEmpty() ? b.group->buttons().first() : nullptr);
    return nullptr;
}

// Climbs from the control to the window, so tabs inside tabs are all turned. This comes before
// setFocus(), as a control on a hidden page cannot take the keyboard yet. An unknown column does
// nothing.
void RecordBinder::focus(const QString& column) const
{
    QWidget* w = widget(column);
    if (!w)
        return;
    // bring every page the control sits on to the front
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p))
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(w))
                    tabs->setCurrentIndex(i);
    w->setFocus(Qt::OtherFocusReason);
    // the text at fault is selected, so the user sees which one it is
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->selectAll();
    else if (auto* c = qobject_cast<QComboBox*>(w); c && c->isEditable() && c->lineEdit())
        c->lineEdit()->selectAll();
}

namespace {
// Marks what setReadOnly() itself locked, so that unlocking leaves alone whatever the window had
// locked before.
const char* kMadeReadOnly = "kv_made_read_only";

// A read-only text field looks it: the window's colour behind the text, as
// a disabled drop-down has, while its text can still be selected and copied.
template <typename Edit>
void setEditReadOnly(Edit* e, bool readOnly)
{
    if (readOnly) {
        if (e->isReadOnly())
            return; // read-only by its window's own design; left as it is
        e->setReadOnly(true);
        e->setProperty(kMadeReadOnly, true);
        QPalette p = e->palette();
        p.setColor(QPalette::Base, p.color(QPalette::Window));
        e->setPalette(p);
    } else if (e->property(kMadeReadOnly).toBool()) {
        e->setReadOnly(false);
        e->setProperty(kMadeReadOnly, false);
        // An empty palette sets no colours of its own, so the field takes up the inherited ones
        // again.
        e->setPalette(QPalette());
    }
}

// Combo boxes, check boxes and option buttons are disabled instead, as they have no read-only
// state like that of the text fields.
void setWidgetReadOnly(QWidget* w, bool readOnly)
{
    if (readOnly) {
        if (!w->isEnabled())
            return;
        w->setEnabled(false);
        w->setProperty(kMadeReadOnly, true);
    } else if (w->property(kMadeReadOnly).toBool()) {
        w->setEnabled(true);
        w->setProperty(kMadeReadOnly, false);
    }
}
} // namespace

// Repeated calls with the same value change nothing more. Locked fields are still filled and
// collected like the others.
void RecordBinder::setReadOnly(bool readOnly)
{
    for (const Binding& b : m_bindings) {
        if (b.kind == Kind::FocusOnly)
            continue;
        if (auto* e = qobject_cast<QLineEdit*>(b.widget))
            setEditReadOnly(e, readOnly);
        else if (auto* m = qobject_cast<QPlainTextEdit*>(b.widget))
            setEditReadOnly(m, readOnly);
        else if (b.widget)
            setWidgetReadOnly(b.widget, readOnly);
        else if (b.group)
            for (QAbstractButton* btn : b.group->buttons())
                setWidgetReadOnly(btn, readOnly);
    }
}

} // namespace kv::ui
