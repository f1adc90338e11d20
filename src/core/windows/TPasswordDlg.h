/*
 * Declares a login dialog that keeps its LoginModel by value and exposes its widgets and LoggedIn,
 * which starts false, as public members.
 */
#pragma once

#include "core/Login.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace kv::core {

// The login dialog "Paroles ievads".
class TPasswordDlg : public QDialog {
    Q_OBJECT
public:
    explicit TPasswordDlg(QWidget* splash = nullptr);

    bool LoggedIn = false;
    QComboBox* cmbDatuBaze = nullptr;
    QLineEdit* shLietotajs = nullptr;
    QLineEdit* Password = nullptr;
    QPushButton* BtOK = nullptr;
    QPushButton* BtAtlikt = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QLabel* shStatuss = nullptr; // the status panel's text

    QString statusText() const;

protected:
    void showEvent(QShowEvent* e) override;
    // Qt sends accept(), reject(), Escape and a window close through done(), so this override is
    // reached whichever of them ends the dialog.
    void done(int r) override;

private:
    void placeBelowSplash();
    void BtOKClick();
    LoginModel m_model;
    QWidget* m_splash = nullptr;
};

} // namespace kv::core
