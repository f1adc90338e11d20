#pragma once

// "Kolvara uz Kontiro": the accounting export's window: the period, the
// accounts and posting texts, which kinds to send, and where the workbook goes.

#include "core/admin/AdminWindow.h"
#include "finance/AccountingExport.h"

#include <QList>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace kv::finance {

class TKZQEksport : public kv::core::AdminWindow {
    Q_OBJECT
public:
    explicit TKZQEksport(QWidget* owner = nullptr);
    ~TKZQEksport() override;

    QDateEdit* DatumsNo;
    QDateEdit* DatumsLidz;
    QList<QLineEdit*> fields; // in KzqSetting order: the eight accounts, edOperacija, edPamatojums, edTips
    QCheckBox* cbRekini;
    QCheckBox* cbApmaksas;
    QLineEdit* edFails;

    void btSutitClick();
    void btAtceltClick();
    void btExpFailsClick();

protected:
    void shown() override;
    void closeEvent(QCloseEvent* e) override;

private:
    KzqSettings current() const;
    // Stores changed accounts and texts (edit right only); false on a failure already shown.
    bool saveAccounts();
    void saveChoices();

    KzqSettings m_loaded; // as last read or written
    QPushButton* m_reset;
};

} // namespace kv::finance
