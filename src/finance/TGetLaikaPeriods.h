#pragma once

#include <QDate>
#include <QDialog>

class QButtonGroup;

namespace kv::ui {
class DateField;
}

namespace kv::finance {

// "Laika periods": the period and the invoice kind of a balance statement.
// One instance for the run (SharedPeriodDialog); the kind stays as last
// chosen, the caller sets the dates before each showing (SetDefaultPeriod).
// Whole dates only, so documents of the end date count whatever their time.
class TGetLaikaPeriods : public QDialog {
    Q_OBJECT
public:
    explicit TGetLaikaPeriods(QWidget* parent = nullptr);

    kv::ui::DateField* DatumsNo;
    kv::ui::DateField* DatumsLidz;

    QDate from() const;
    QDate to() const;
    int kind() const; // rdTips: 0 "Studentam", 1 "Grāmatvedībai"
    void setKind(int kind);
    // 01.01.2008 to 31 December of the current year.
    void SetDefaultPeriod();

private:
    QButtonGroup* m_kind;
};

TGetLaikaPeriods* SharedPeriodDialog(QWidget* owner);

} // namespace kv::finance
