#pragma once

// The editor of a test's question: the question, the number of the correct
// option and the options, one a line. The rules are QuestionEditorSpec.

#include "core/ui/RecordEditor.h"

#include <memory>

namespace Ui {
class QuestionEditor;
}

namespace kv::elearning {

class QuestionEditor : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    explicit QuestionEditor(QWidget* parent = nullptr);
    ~QuestionEditor() override;
    // The test a new question belongs to (set by the opener).
    int TestIsn = 0;

protected:
    void afterPrepare() override;

private:
    std::unique_ptr<Ui::QuestionEditor> ui;
};

} // namespace kv::elearning
