#pragma once

// The editor of a material's or a test's header: date, number, course and
// topic (the topics of the chosen course), title, and for a material its
// description. The rules are the table's EditorSpec (Records.h); a test's
// date keeps its time of day while its day is not changed, and a new day
// takes the time of the change.

#include "core/ui/RecordEditor.h"

#include <memory>

namespace Ui {
class HeaderEditor;
}

namespace kv::elearning {

struct HeaderEditorSpec {
    kv::ui::EditorSpec rules;
    QString rightsCode;
    QString caption;     // "Mācību materiāls", "Tests"
    QString titleLabel;  // "Nosaukums :", "Testa nosaukums :"
    bool description = false; // TEKSTS on the form
    bool dayOnly = true;      // DATUMS is a day (else the day keeps a time)
};

class HeaderEditor : public kv::ui::RecordEditor {
    Q_OBJECT
public:
    HeaderEditor(const HeaderEditorSpec& spec, QWidget* parent = nullptr);
    ~HeaderEditor() override;

    // The courses' pick list and the topics' (tests drive them by key).
    void chooseCourse(int course);

protected:
    void beforeFill() override;
    void fillExtra(const kv::core::Record& record) override;
    void collectExtra(kv::core::Record& record) override;
    void afterPrepare() override;

private:
    std::unique_ptr<Ui::HeaderEditor> ui;
    bool m_dayOnly;
    QVariant m_filledDate;
};

} // namespace kv::elearning
