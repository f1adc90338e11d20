#pragma once

// Binds editor controls to the columns of a Record: fill() puts the record's
// values into the controls once per opening, collect() copies the controls
// back. Each control is registered with its column and gets the column's name
// as its object name (so checks can put the focus on it and tests can find it).
//
//   binder.text(new QLineEdit, "GNOS", 250);     // empty text → NULL
//   binder.number(edKp, "KREDITPUNKTI", "Kredītpunkti", 2); // "12,50" or "12.50"; empty → NULL
//   binder.amount(edCena, "PARDCENA1", MoneyField("Cena"), 2); // exact; empty refused
//   binder.flag(chk, "MAINA_GRUPA");             // 'T'/'F'; a box never touched keeps NULL
//   binder.date(edDat, "SAK_DAT");               // the date field; empty → NULL
//   binder.choice(group, "IZVELE");              // QButtonGroup ids; none → NULL
//   binder.comboKey(cmb, "ISSTUDPROGR");         // item data is the key
//   QString bad = binder.collect(record, &msg);  // a field whose text does not read
//
// Every number is read by the one number reader (core/Amounts.h) and
// refused with its reason, which names the field. A number field the user
// did not type in (and the window did not change) keeps the stored value
// exactly, hidden decimals and all; one typed in is read for its value,
// whatever its text, so "3.50" typed over a stored 3.504132 shown as 3.50 is
// 3.50.

#include "core/Amounts.h"
#include "core/RecordStore.h"

#include <QList>
#include <QString>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace kv::ui {

class DateField;

class RecordBinder {
public:
    void text(QLineEdit* edit, const QString& column, int maxLength = 0);
    void memo(QPlainTextEdit* edit, const QString& column);
    // The combo's text (typed or picked); an empty text is NULL. A list the
    // user cannot type into keeps a stored value that it does not offer.
    void comboText(QComboBox* combo, const QString& column, int maxLength = 0);
    // The combo's text read as a whole number; empty is NULL. `name` names
    // the field in the reason of a refusal.
    void comboInteger(QComboBox* combo, const QString& column, const QString& name);
    // The item data of the chosen item; a stored value the list lacks is kept.
    void comboKey(QComboBox* combo, const QString& column);
    // A whole number of an INTEGER column; empty is NULL.
    void integer(QLineEdit* edit, const QString& column, const QString& name);
    // A number of a floating-point column, shown and kept with `decimals`
    // decimals, read into a double; empty is NULL.
    void number(QLineEdit* edit, const QString& column, const QString& name, int decimals);
    // An amount, price, quantity or percent: shown with `shownDecimals`,
    // read into an exact value (kv::db::ScaledInt at the field's scale).
    // Empty is refused by a save (an amount is never taken as 0 without a
    // word), but where the field is read-only the stored value stays.
    void amount(QLineEdit* edit, const QString& column, const kv::core::AmountField& field, int shownDecimals);
    void date(DateField* edit, const QString& column);
    void flag(QCheckBox* box, const QString& column);
    void choice(QButtonGroup* group, const QString& column);
    // A control that is not bound but can take the focus of a check by this name.
    void focusTarget(QWidget* widget, const QString& name);

    void fill(const kv::core::Record& record);
    // Fills only the controls of the given columns (a value a picker set),
    // as fill() would: a field not typed in keeps the value exactly.
    void fillColumns(const kv::core::Record& values);
    // Copies every control into the record. Returns the column of the first
    // control whose text does not read (and its message); empty when all read.
    // An amount left empty is no refusal here: an entry just opened, its
    // amount not yet typed, holds no unsaved change for lacking it.
    QString collect(kv::core::Record& record, QString* message = nullptr) const;
    // The column of the first amount left empty where the user can type (and
    // its refusal); empty when there is none. A save asks it after the
    // system's own checks, which name what is missing first: an amount is
    // never taken as 0 without a word.
    QString emptyAmount(QString* message = nullptr) const;

    QWidget* widget(const QString& column) const;
    // Puts the focus on the control of a column (the right page of a tab widget first).
    void focus(const QString& column) const;
    // Read-only for a user who may not save: text fields read-only and greyed,
    // other controls disabled. Only what this call changed is undone by
    // setReadOnly(false); controls the window made read-only itself stay so.
    void setReadOnly(bool readOnly);

    // Reading and writing the texts the controls use.
    static QString numberText(const QVariant& value, int decimals);
    static QString amountText(const QVariant& value, int decimals);
    // A number typed into a field of a floating-point column (a grid cell,
    // a field outside a binder): false with the reader's reason when refused.
    static bool readNumber(const QString& text, const kv::core::AmountField& field, double* value, QString* error = nullptr);
    // A typed date (the one reader's typed road); an empty text is no
    // date but no fault either.
    static bool readDate(const QString& text, QDate* date, bool* empty);

private:
    enum class Kind { Text, Memo, ComboText, ComboInteger, ComboKey, Integer, Number, Amount, Date, Flag, Choice, FocusOnly };
    struct Binding {
        Kind kind;
        QString column;
        QWidget* widget = nullptr;
        QButtonGroup* group = nullptr;
        int decimals = 0;
        kv::core::AmountField field = {}; // Amount, Number, Integer, ComboInteger
    };
    QList<Binding> m_bindings;
    kv::core::Record m_original;
    void fillBindings(const kv::core::Record& record, bool onlyGiven);
    void add(Kind kind, QWidget* w, const QString& column, int decimals = 0, QButtonGroup* group = nullptr);
    void addNumeric(Kind kind, QWidget* w, const QString& column, const kv::core::AmountField& field, int decimals);
    static bool leftEmpty(const Binding& b);
};

} // namespace kv::ui
