#pragma once

#include "elearning/HeaderListWindow.h"

class QInputDialog;
class QLineEdit;
class QPlainTextEdit;

namespace kv::elearning {

// "Testu sastādīšana": the tests list, the questions of the current test
// with the automatic composition, and every answer given to them.
class TO_Tests : public HeaderListWindow {
    Q_OBJECT
public:
    explicit TO_Tests(QWidget* owner = nullptr);

    void LoadQuestions(int key);
    void newQuestion();
    void editQuestion();
    bool saveQuestion();
    void deleteQuestion();
    // "&Sastādīt testu"; `typed` is the count as typed (the dialog asks when empty).
    void composeTest(const QString& typed = {});
    void LoadAnswers();
    kv::ui::KeyedGrid* questionGrid() const { return grdJautajumi; }
    kv::ui::KeyedGrid* answerGrid() const { return grdRezultati; }

private:
    void refreshQuestionButtons();
    void fillQuestion();
    int testKey() const { return currentKey(); }

    bool m_questionEditing = false;
    bool m_questionNew = false;
    QLineEdit* edJautajums;
    QLineEdit* edPareiza;
    QPlainTextEdit* edAtbildes;
    kv::ui::KeyedGrid* grdJautajumi;
    kv::ui::KeyedGrid* grdRezultati;
    QPushButton* bqNew;
    QPushButton* bqEdit;
    QPushButton* bqDelete;
    QPushButton* bqSave;
    QPushButton* bqCompose;
    QString m_lastCount = QStringLiteral("10");
};

} // namespace kv::elearning
