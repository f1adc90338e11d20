#pragma once

// The entry of a grant under the grants list of the access periods window:
// the test or the material, the span of days and the minutes. It shows the
// current grant read-only; a new entry starts from the values of the last
// grant added (the first from today to tomorrow, 60 minutes), and picking
// in one of the two lists clears the other, so the last pick wins. The rules
// are GrantEditorSpec (Grants.h).

#include "core/ui/RecordEditor.h"

#include <functional>
#include <memory>

class QLineEdit;

namespace Ui {
class GrantEditor;
}
namespace kv::core {
class PickCombo;
}
namespace kv::ui {
class DateField;
}

namespace kv::elearning {

class GrantEditor : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    // `userOf` gives the user the grant is for (the current row of the users list).
    GrantEditor(std::function<int()> userOf, QWidget* parent = nullptr);
    ~GrantEditor() override;

    // Reads the test and material lists anew, keeping what is chosen.
    void refillLists();
    // A pick in one list: the other is cleared.
    void chooseTest(int key);
    void chooseMaterial(int key);

    kv::core::PickCombo* tests() const;
    kv::core::PickCombo* materials() const;
    kv::ui::DateField* from() const;
    kv::ui::DateField* to() const;
    QLineEdit* minutes() const;

protected:
    void beforeFill() override;
    void collectExtra(kv::core::Record& record) override;
    void afterPrepare() override;
    bool confirmSave() override;

private:
    std::unique_ptr<Ui::GrantEditor> ui;
    std::function<int()> m_userOf;
    kv::core::Record m_last;   // what the next new grant starts from
    kv::core::Record m_saving; // the values of the save under way
};

} // namespace kv::elearning
