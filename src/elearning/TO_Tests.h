#pragma once

#include "elearning/HeaderList.h"

class QAction;

namespace kv::elearning {

class QuestionEditor;
class TJautajumuSkaits;

// "Testu sastādīšana": the tests list, the questions of the current test
// ("Jautājumi") with the automatic composition, and every answer given to
// them ("Testu rezultāti", wrong ones in red).
class TO_Tests : public HeaderList {
    Q_OBJECT
public:
    explicit TO_Tests(QWidget* owner = nullptr);

    kv::ui::KeyedGrid* questionGrid() const { return listGrid(m_questions); }
    kv::ui::KeyedGrid* answerGrid() const { return listGrid(m_answers); }
    int questionList() const { return m_questions; }
    int answerList() const { return m_answers; }
    QAction* composeAction() const { return m_compose; }
    QuestionEditor* questionEditor();
    TJautajumuSkaits* countDialog();
    // "&Sastādīt testu": refused before anything is asked when the test is
    // not saved or already has questions; otherwise asks the count (unless
    // `typed` gives it) and fills the test; a cancelled count does nothing.
    void composeTest(const QString& typed = {});

protected:
    QString detailSql(int index, int masterKey, QVariantMap& params) const override;
    int runDetailEditor(int editKey) override;
    kv::ui::DeleteRequest detailDeleteRequest(int key) const override;
    void actionsUpdated() override;

private:
    int m_questions = 0;
    int m_answers = 0;
    QAction* m_compose = nullptr;
    QuestionEditor* m_questionEditor = nullptr;
    TJautajumuSkaits* m_countDialog = nullptr;
};

} // namespace kv::elearning
