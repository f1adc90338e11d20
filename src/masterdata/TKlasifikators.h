#pragma once

#include "core/ui/ListWindow.h"
#include "core/ui/RecordEditor.h"

#include <QHash>

namespace kv::masterdata {

struct ClassifierTable;

// The one list window of the six small classifiers (user groups, districts,
// fee items, rooms, order kinds, semesters). The caller names the table;
// caption, right, list, columns and editor follow from it (ClassifierTables.h).
// It also serves as the fee-item picker (PickFeeItem, FeeItemPicker.h).
class TKlasifikators : public kv::ui::ListWindow {
    Q_OBJECT
public:
    explicit TKlasifikators(QWidget* parent = nullptr);

    // Switches to a table of the fixed list; any other name is refused (false).
    bool setTableName(const QString& table);
    QString TableName() const;
    // The key that "Labot" last handed to an editor, or the picker caller's value.
    int CurrentIsn = 0;

    // The editor of the current table (created on first use, kept).
    kv::ui::RecordEditor* editor();

protected:
    QString listSql(QVariantMap& params) const override;
    int runEditor(int editKey) override;
    kv::ui::DeleteRequest deleteRequest(int key) const override;
    QString layoutName() const override;

private:
    const ClassifierTable* m_table = nullptr;
    QHash<QString, kv::ui::RecordEditor*> m_editors;
};

} // namespace kv::masterdata
