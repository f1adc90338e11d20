#pragma once

#include "elearning/Attempts.h"

#include <QWidget>

class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace kv::clock {
class Ticker;
}

namespace kv::core {
class PickCombo;
}

namespace kv::elearning {

// "Testēšanas process": the user picks a test open to him, answers its
// questions one by one against the minute clock of his grant. The clock
// charges the grant the attempt started on, one minute a minute, whether the
// window is shown, hidden or minimised, until the attempt ends.
class TTestsProcess : public QWidget {
    Q_OBJECT
public:
    explicit TTestsProcess(QWidget* owner = nullptr);

    void LoadAccessibleTests();
    void btStartClick();
    // Stores the answer: `option` counted from 1, 0 for none chosen.
    void answer(int option);
    void btAtbildetClick();
    // One minute of the clock (its ticker calls it every minute).
    void tmrLaiksTimer();
    bool answering() const { return m_answering; }
    int chosenTest() const { return m_test; }
    QStringList currentOptions() const;
    QString currentQuestion() const;
    QString timeLabel() const;
    // The minute clock of the running attempt.
    bool clockRunning() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ShowCurrentQuestion();
    void FinishAttempt();

    kv::core::PickCombo* cmbTestaIzvele;
    QPushButton* btStart;
    QLabel* shAtlikLaiks;
    QGroupBox* grpJautajumi;
    QLineEdit* edJautajums;
    QGroupBox* rdAtbildes;
    QVBoxLayout* rdLayout;
    QButtonGroup* m_options;
    kv::clock::Ticker* tmrLaiks;
    Attempt m_attempt;
    int m_current = 0;
    int m_test = 0;  // fixed while an attempt runs
    int m_grant = 0; // the grant the attempt's minutes are charged to (0: none yet)
    bool m_answering = false;
    bool m_ticking = false;
    bool m_clockErrorShown = false;
};

} // namespace kv::elearning
