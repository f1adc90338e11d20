#pragma once

#include "elearning/Results.h"

#include <QWidget>
#include <memory>

class QRadioButton;

namespace kv::core {
class PickCombo;
}
namespace kv::ui {
class DateField;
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
    QRadioButton* summary() const { return rdSummara; }
    QRadioButton* detail() const { return rdIzversta; }
    QRadioButton* statistics() const { return rdStatistika; }
    void BitBtnAtskaiteClick();

protected:
    void showEvent(QShowEvent* event) override;

private:
    kv::ui::DateField* DateTimePicker1;
    kv::ui::DateField* DateTimePicker2;
    kv::core::PickCombo* cmbPrieksmets;
    kv::core::PickCombo* cmbTema;
    QRadioButton* rdSummara;
    QRadioButton* rdIzversta;
    QRadioButton* rdStatistika;
    std::unique_ptr<TPrTestuRezSummara> m_summary;
    std::unique_ptr<TPrTestuRezIzversta> m_detail;
    std::unique_ptr<TPrTestuRezJautajumuStat> m_stat;
};

} // namespace kv::elearning
