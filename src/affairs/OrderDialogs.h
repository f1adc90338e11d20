#pragma once

// The orders register's two small dialogs: the filter "Pavēļu/Rīkojumu
// atlase" and the signing date "Parkstīšanas datums".

#include "affairs/OrderList.h"

#include <QDialog>

class QButtonGroup;
class QLineEdit;
class QListWidget;

namespace kv::ui {
class DateField;
}

namespace kv::affairs {

class TO_PaveleFiltrs : public QDialog {
    Q_OBJECT
public:
    explicit TO_PaveleFiltrs(QWidget* parent = nullptr);

    // The kinds are read once, when the dialog is made.
    void fillKinds();
    OrderFilter filter() const;
    // What the student card sets: the date range, the number, the status
    // (the ticked kinds stay as the user left them).
    void setOrder(const QDate& date, const QString& number);

    kv::ui::DateField* DatNo;
    kv::ui::DateField* DatLidz;
    QLineEdit* shNumurs;
    QListWidget* chkPaveluVeidi;
    QButtonGroup* rdParakstitsStatuss;
};

class TGetApstiprDat : public QDialog {
    Q_OBJECT
public:
    explicit TGetApstiprDat(QWidget* parent = nullptr);
    // Shows it; true when closed with "Parakstīt". The date stays for the
    // next signing of the run.
    bool ask();
    QDate date() const;

    kv::ui::DateField* ApstDatums;
    bool SignConfirmed = false;
};

} // namespace kv::affairs
