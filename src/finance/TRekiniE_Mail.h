#pragma once

// "Rēķini PDF formātā uz e-mail un FTP": one invoice with the electronic
// note, as a PDF, mailed to the student and, when asked, put on an FTP server
// with a download-link message in the user's mail program.

#include "finance/InvoiceMail.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kv::finance {

class TPrRekinsForm;

class TRekiniE_Mail : public QDialog {
    Q_OBJECT
public:
    explicit TRekiniE_Mail(QWidget* parent = nullptr);
    ~TRekiniE_Mail() override;

    int InvoiceIsn = 0;
    QString PdfFileName;

    QListWidget* chkSaraksts;
    QCheckBox* chkVaiFTP;
    QLineEdit* edHost;
    QLineEdit* edUser;
    QLineEdit* edPassword;
    QLineEdit* edDir;
    QLineEdit* edLink;
    QPushButton* btSutit;
    QLabel* statusPanel;

    void BitBtn1Click(); // "Sūtīt"
    // How the outside steps are done; tests keep the transports and swap the mail program.
    std::function<void(InvoiceSendSteps&)> adjustSteps;

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    InvoiceFtpSettings ftpSettings() const;
    void saveSettings();

    InvoiceMailData m_data;
    InvoiceFtpSettings m_loaded; // what the settings held when read (or last saved here)
    std::unique_ptr<TPrRekinsForm> m_printout;
};

} // namespace kv::finance
