#include "core/windows/TPasswordDlg.h"

#include "core/WindowPlacement.h"

#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QLabel>
#include <QStatusBar>
#include <QVBoxLayout>

namespace kv::core {

TPasswordDlg::TPasswordDlg(QWidget* splash)
    : QDialog(splash, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint)
    , m_splash(splash)
{
    setObjectName(QStringLiteral("PasswordDlg"));
    setWindowTitle(QStringLiteral("Paroles ievads"));
    cmbDatuBaze = new QComboBox(this);
    cmbDatuBaze->setObjectName(QStringLiteral("cmbDatuBaze"));
    cmbDatuBaze->setEditable(false);
    shLietotajs = new QLineEdit(this);
    shLietotajs->setObjectName(QStringLiteral("shLietotajs"));
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    BtOK = new QPushButton(QStringLiteral("OK"), this);
    BtOK->setObjectName(QStringLiteral("BtOK"));
    BtOK->setDefault(true);
    BtAtlikt = new QPushButton(QStringLiteral("&Atlikt"), this);
    BtAtlikt->setObjectName(QStringLiteral("BtAtlikt"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // the message and the server's text on their own lines, wrapped, never cut
    shStatuss = new QLabel(StatusBar1);
    shStatuss->setObjectName(QStringLiteral("shStatuss"));
    shStatuss->setWordWrap(true);
    shStatuss->setTextInteractionFlags(Qt::TextSelectableByMouse);
    StatusBar1->addWidget(shStatuss, 1);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Datu bāze"), cmbDatuBaze);
    form->addRow(QStringLiteral("Lietotāja vārds"), shLietotajs);
    form->addRow(QStringLiteral("Parole"), Password);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtOK);
    buttons->addWidget(BtAtlikt);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    layout->addWidget(StatusBar1);
    setFixedWidth(420);

    // every typed letter becomes a capital
    connect(shLietotajs, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int pos = shLietotajs->cursorPosition();
        shLietotajs->setText(t.toUpper());
        shLietotajs->setCursorPosition(pos);
    });
    connect(BtOK, &QPushButton::clicked, this, &TPasswordDlg::BtOKClick);
    connect(BtAtlikt, &QPushButton::clicked, this, &QDialog::reject);

    // refused: told, and nothing of the file is offered (the start has told it already)
    if (const auto refused = m_model.load())
        kv::prompts().message(kv::settings::refusalMessage(*refused), kv::Prompts::Icon::Error);
    for (const DatabaseEntry& d : m_model.databases())
        cmbDatuBaze->addItem(d.name);
    cmbDatuBaze->setCurrentIndex(m_model.selectedIndex());
    shLietotajs->setText(m_model.initialUser());
}

QString TPasswordDlg::statusText() const
{
    return shStatuss->text();
}

void TPasswordDlg::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    LoggedIn = false;
    placeBelowSplash();
    Password->setFocus();
    if (kv::settings::credentialsReadableByOthers())
        shStatuss->setText(QStringLiteral("Uzmanību: datu bāzes paroles vai instalācijas atslēgas failu (%1) var lasīt arī "
                                          "citi lietotāji; atstājiet to lasāmu tikai īpašniekam (chmod 600).")
                               .arg(kv::settings::root()));
}

void TPasswordDlg::placeBelowSplash()
{
    // under the splash, whole on the screen
    if (m_splash && m_splash->isVisible())
        PlaceWindow(this, m_splash, Placement::BelowOwner);
}

void TPasswordDlg::BtOKClick()
{
    shStatuss->clear();
    LoginModel::Result r;
    try {
        r = m_model.confirm(cmbDatuBaze->currentIndex(), shLietotajs->text(), Password->text());
    } catch (const std::exception& e) {
        // an unexpected database error: shown, and the dialog stays open
        kv::prompts().failure(QStringLiteral("Kļūda pieslēdzoties datu bāzei !!!"), QString::fromUtf8(e.what()), this);
        return;
    }
    if (!r.ok) {
        shStatuss->setText(r.message);
        // a status bar does not ask its label for a height by width: the
        // dialog grows so the whole message and the server's text show
        shStatuss->setMinimumHeight(shStatuss->heightForWidth(shStatuss->width()));
        // the status bar and the dialog take the new height now, not once
        // their posted layout requests come, so the size placed is the one
        // shown
        QCoreApplication::sendPostedEvents(StatusBar1, QEvent::LayoutRequest);
        layout()->activate();
        adjustSize();
        // grown downwards: moved up where its end would leave the screen
        placeBelowSplash();
        // the engine's words on request, as in every other failure box
        if (!r.detail.isEmpty())
            kv::prompts().failure(r.message, r.detail, this);
        switch (r.focus) {
        case LoginModel::Field::Database: cmbDatuBaze->setFocus(); break;
        case LoginModel::Field::User: shLietotajs->setFocus(); break;
        case LoginModel::Field::Password: Password->setFocus(); break;
        default: break;
        }
        return;
    }
    LoggedIn = true;
    accept();
}

void TPasswordDlg::done(int r)
{
    m_model.rememberDatabase(cmbDatuBaze->currentIndex());
    QDialog::done(r);
}

} // namespace kv::core
