#pragma once

#include <QDialog>

class QLineEdit;
class QTableWidget;

namespace kv::elearning {

// "Ieskaišu/Eksamenācijas lapu sasaiste ar Moodle": the picker of a Moodle
// grade item. Its search finds nothing (no exchange with Moodle is made), so
// it always ends with nothing chosen.
class TMoodleAssign : public QDialog {
    Q_OBJECT
public:
    explicit TMoodleAssign(QWidget* owner = nullptr);

    int MoodleGradeId = 0;  // 0: nothing chosen
    int MoodleAssignId = 0;

    void SearchMoodleAssignments() {}

protected:
    void showEvent(QShowEvent* event) override;

private:
    QLineEdit* edMoodleKurss;
    QTableWidget* grid;
};

} // namespace kv::elearning
