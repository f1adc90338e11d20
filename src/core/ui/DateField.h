#pragma once

// The program's one date field: a text field in which a date is typed as
// "15.03.2024", "15032024", "150324", "1.3.24" or "15.03" (this year), with
// or without the dots, also right after a mouse click; a calendar button
// picks one with the mouse. The text becomes "dd.MM.yyyy" when the field is
// left. An empty field is no date.

#include <QDate>
#include <QLineEdit>

namespace kv::ui {

// The date a typed text means (see above); invalid when it means none.
QDate ParseTypedDate(const QString& text, const QDate& today);

class DateField : public QLineEdit {
    Q_OBJECT
public:
    explicit DateField(QWidget* parent = nullptr);

    // The date the text means now (also before the field is left); invalid
    // when the text is empty or no date.
    QDate date() const;
    void setDate(const QDate& date);
    // Empty, or a text that is a date.
    bool isEmptyOrValid() const;

Q_SIGNALS:
    void dateChanged(const QDate& date);

private:
    void normalize();
    void pickFromCalendar();
};

} // namespace kv::ui
