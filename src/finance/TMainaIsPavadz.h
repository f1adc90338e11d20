#pragma once

#include <QDialog>

class QComboBox;

namespace kv::finance {

// "Mainīt pavadzīmes piesaisti": points a payment at another invoice of its
// student and kind. The opener sets PaymentIsn; "Mainīt" takes the amounts of
// all the payment's links back and places them on the chosen invoice (up to
// what is open there; the rest stays unplaced), in one unit of work.
class TMainaIsPavadz : public QDialog {
    Q_OBJECT
public:
    explicit TMainaIsPavadz(QWidget* parent = nullptr);

    int PaymentIsn = 0;

    QComboBox* list() const { return m_list; }
    void fill();
    void change();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QComboBox* m_list;
};

} // namespace kv::finance
