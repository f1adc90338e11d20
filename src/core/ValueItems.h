#pragma once

// Items of lists and combo boxes that show values from the database (names,
// groups, study years). A control character in such a value (a line feed or
// a vertical tab pasted with a name, a 0x01) shows as the blank printouts
// give it, so no item is two lines tall or shows a box. The item keeps the
// value as stored: what the program looks up, compares or writes back is
// that value, never the text shown.

#include <Qt>
#include <QString>
#include <QStringList>
#include <QVariant>

class QComboBox;
class QListWidget;
class QListWidgetItem;

namespace kv::core {

// The role an item keeps its stored value under (clear of Qt::UserRole, the
// combo box's own data, and the roles windows give their items).
inline constexpr int StoredValueRole = Qt::UserRole + 0x4b0;

// The text a list or a combo box shows for a value: every control character
// a blank (kv::cp1257::blankControls), on one line.
QString ShownText(const QString& value);

// Adds an item showing `value` that keeps it as stored; `data` as
// QComboBox::addItem takes it (the row's key, most often).
void AddValueItem(QComboBox* box, const QString& value, const QVariant& data = QVariant());
void AddValueItems(QComboBox* box, const QStringList& values);
QListWidgetItem* AddValueItem(QListWidget* list, const QString& value);

// The stored value of an item: that of a value item, the text of any other
// (the program's own entries, "Visi").
QString ValueAt(const QComboBox* box, int index);
QString ValueOf(const QListWidgetItem* item);
// The stored value of the current item; in a box one may type into, what
// was typed where it is no longer the chosen item's text.
QString CurrentValue(const QComboBox* box);
// The index of the item holding that stored value, or -1.
int FindValue(const QComboBox* box, const QString& value);

} // namespace kv::core
