#pragma once

#include "elearning/Results.h"

#include <QWidget>
#include <memory>

class QRadioButton;

namespace Ui {
class TTestuRezultati;
}

namespace kv::elearning {

// "Testu rezultati": the period, course and topic of the three result
// printouts, and which of them to show.
class TTestuRezultati : public QWidget {
    Q_OBJECT
public:
    explicit TTestuRezultati(QWidget* owner = nullptr);
    ~TTestuRezultati() override;

    void chooseCourse(int course);
    void chooseTopic(int topic);
    void setPeriod(const QDate& from, const QDate& to);
    QRadioButton* summary() const;
    QRadioButton* detail() const;
    QRadioButton* statistics() const;
    void BitBtnAtskaiteClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::TTestuRezultati> ui;
    std::unique_ptr<TPrTestuRezSummara> m_summary;
    std::unique_ptr<TPrTestuRezIzversta> m_detail;
    std::unique_ptr<TPrTestuRezJautajumuStat> m_stat;
};

} // namespace kv::elearning
