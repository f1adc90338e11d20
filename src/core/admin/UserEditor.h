#pragma once

// The entry of one user under the users list of the users-and-rights
// window: the name (turned to capitals while typed), the linked teacher or
// student (picking one unlinks the other), the password twice and the
// report folder. It shows the current user read-only, never a stored
// password. The rules are UserEditorSpec (UserRights.h).

#include "core/ui/RecordEditor.h"

#include <functional>
#include <memory>

namespace Ui {
class UserEditor;
}

namespace kv::core {

class UserEditor : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    // `groupOf` gives the group a new user joins (the current group).
    UserEditor(std::function<int()> groupOf, QWidget* parent = nullptr);
    ~UserEditor() override;

    // Reads the teachers and students the pickers offer.
    void fillPeople();

protected:
    void fillExtra(const kv::core::Record& record) override;
    void afterPrepare() override;

private:
    std::unique_ptr<Ui::UserEditor> ui;
};

} // namespace kv::core
