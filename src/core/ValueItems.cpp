/*
 * Lets combo boxes and lists show text with control characters blanked while keeping the exact
 * value under StoredValueRole. The adding functions write both; the reading and finding ones go by
 * the stored value, falling back to the visible text for items added in other ways.
 */
#include "core/ValueItems.h"

#include "platform/codepage/Cp1257.h"

#include <QComboBox>
#include <QListWidget>

namespace kv::core {

QString ShownText(const QString& value)
{
    return kv::cp1257::blankControls(value);
}

void AddValueItem(QComboBox* box, const QString& value, const QVariant& data)
{
    box->addItem(ShownText(value), data);
    box->setItemData(box->count() - 1, value, StoredValueRole);
}

void AddValueItems(QComboBox* box, const QStringList& values)
{
    for (const QString& v : values)
        AddValueItem(box, v);
}

QListWidgetItem* AddValueItem(QListWidget* list, const QString& value)
{
    auto* item = new QListWidgetItem(ShownText(value), list);
    item->setData(StoredValueRole, value);
    return item;
}

QString ValueAt(const QComboBox* box, int index)
{
    const QVariant stored = box->itemData(index, StoredValueRole);
    // Tests validity, not emptiness: a stored empty string is still returned as the value. Index
    // -1 gives an empty string.
    return stored.isValid() ? stored.toString() : box->itemText(index);
}

QString ValueOf(const QListWidgetItem* item)
{
    const QVariant stored = item->data(StoredValueRole);
    return stored.isValid() ? stored.toString() : item->text();
}

QString CurrentValue(const QComboBox* box)
{
    const int i = box->currentIndex();
    // a typed text that is no longer the chosen item's is what the user means
    if (i < 0 || box->currentText() != box->itemText(i))
        return box->currentText();
    return ValueAt(box, i);
}

// Compares exact stored values, case included; of duplicates the lowest index wins, and -1 means
// none matches.
int FindValue(const QComboBox* box, const QString& value)
{
    for (int i = 0; i < box->count(); ++i)
        if (ValueAt(box, i) == value)
            return i;
    return -1;
}

} // namespace kv::core
