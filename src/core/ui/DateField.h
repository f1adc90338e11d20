#pragma once

// The program's one date input: a text field in which a date is typed as
// "15.03.2024", "15032024", "150324", "1.3.24" or "15.03" (this year), with
// or without the points (the one reader, core/DateFormat.h, on its typed
// road), also right after a mouse click; a calendar button picks one with
// the mouse. The text becomes "dd.MM.yyyy" when the field is left.

#include <QDate>
#include <QLineEdit>

#include <initializer_list>

namespace kv::ui {

// What every date input says of a text that is no date.
inline const QString kBadDateMessage = QStringLiteral("Nav korekts datums !!!");

class DateField : public QLineEdit {
    Q_OBJECT
    // settable in a Designer form
    Q_PROPERTY(bool optional READ isOptional WRITE setOptional)
public:
    explicit DateField(QWidget* parent = nullptr);

    // The date the text means now (also before the field is left); invalid
    // when the text is empty or no date.
    QDate date() const;
    void setDate(const QDate& date);
    // Empty, or a text that is a date.
    bool isEmptyOrValid() const;

    // A field that may be left empty (a period's open end, a date not known
    // yet); any other field must hold a date.
    void setOptional(bool optional) { m_optional = optional; }
    bool isOptional() const { return m_optional; }

    // Room for the widest date in the field's font, and for the hint an
    // empty field shows, beside the calendar button: a layout or a narrow
    // window never cuts either short.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Whether the field holds what it may hold. When it does not, the user
    // is told kBadDateMessage and the focus is back on the field with its
    // text selected, to be corrected.
    bool verify();

Q_SIGNALS:
    // On every change of the text: the date it means now, invalid while it
    // means none.
    void dateChanged(const QDate& date);
    // When the field is left or Enter is pressed holding another date than
    // when this was last said (or than setDate put there); an optional
    // field left empty tells an invalid date.
    void dateEntered(const QDate& date);

protected:
    // Enter on a text that is no date refuses it there, before the
    // window's default button can act on it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void normalize();
    void pickFromCalendar();
    bool m_optional = false;
    QDate m_entered;
};

// Verifies the fields in their order and stops at the first that refuses.
bool VerifyDates(std::initializer_list<DateField*> fields);

} // namespace kv::ui
