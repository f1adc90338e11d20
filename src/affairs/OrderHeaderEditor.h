#pragma once

// The order header's editor: date, number, kind, wording, grounds and the
// fields the kind asks for, shown and proposed as the kind is chosen. The
// form is declared in OrderHeaderEditor.ui; what is written and when is the
// shared record editor's over OrderHeaderSpec (OrderStore.h). A signed
// order's date, number and kind stay locked.
//
//   OrderHeaderEditor e(this);
//   e.NewNumber = TakeOrderNumber(connection); // for a new order (EditKey 0)
//   e.EditKey = 0;
//   if (e.exec() == QDialog::Accepted) … e.EditKey is the saved order

#include "core/ui/RecordEditor.h"

#include <memory>

class QButtonGroup;

namespace Ui {
class OrderHeaderEditor;
}

namespace kv::affairs {

struct OrderKinds;

class OrderHeaderEditor : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    explicit OrderHeaderEditor(QWidget* parent = nullptr);
    ~OrderHeaderEditor() override;

    // The number a new order gets (taken by the opener, used up already).
    QString NewNumber;

    // Prepares and shows it; an order deleted meanwhile is not opened.
    int exec() override;
    // Shows the fields of the kind in the kind box (hides the others).
    void showKindFields();

protected:
    void beforeFill() override;
    void afterPrepare() override;

private:
    struct Shared;
    OrderHeaderEditor(std::shared_ptr<Shared> shared, QWidget* parent);
    void readLists();
    void kindPicked();

    std::shared_ptr<Shared> m_shared;
    std::unique_ptr<Ui::OrderHeaderEditor> m_ui;
    QButtonGroup* m_reasons;
};

} // namespace kv::affairs
