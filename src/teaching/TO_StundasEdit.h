#pragma once

#include "teaching/Lessons.h"

#include <QDialog>

class QComboBox;
class QDateEdit;
class QPlainTextEdit;
class QPushButton;

namespace kv::teaching {

// "Lekcijas/Nodarbības pievienošana/labošana stundu sarakstā": adds a lesson
// (EditKey 0, starting from Preset) or changes the stored lesson EditKey.
// The lists are read anew at each showing; the checks and the writing are
// SaveLesson's. A refusal keeps the dialog open with the user's input.
class TO_StundasEdit : public QDialog {
    Q_OBJECT
public:
    explicit TO_StundasEdit(QWidget* parent = nullptr);

    int EditKey = 0;
    // The starting values of a new lesson (the timetable sets them from the grid).
    Lesson Preset;

    int exec() override;
    // The preparation alone; false when the lesson to edit is gone (the user has been told).
    bool prepare();
    // What "Saglabāt" does; true when the lesson was stored (the dialog is then accepted).
    bool trySave();
    // The lesson as the controls hold it.
    Lesson lesson() const;
    int savedKey() const { return m_savedKey; }

    QDateEdit* shDatums = nullptr;
    QComboBox* shLaiks = nullptr;
    QComboBox* ISSTUDPROGR = nullptr;
    QComboBox* KURSS = nullptr;
    QComboBox* GRUPA = nullptr;
    QComboBox* ISSTUDKURSS = nullptr;
    QComboBox* ISTEMA = nullptr;
    QComboBox* ISPASNIEDZEJS = nullptr;
    QComboBox* ISTELPA = nullptr;
    QPlainTextEdit* PIEZIMES = nullptr;
    QPushButton* btSave = nullptr;
    QPushButton* btClose = nullptr;

private:
    Lesson m_original;
    int m_savedKey = 0;
    void fillLists();
    void fillTopics(int course, int selected);
    void showLesson(const Lesson& l);
    QWidget* field(const QString& name) const;
};

} // namespace kv::teaching
