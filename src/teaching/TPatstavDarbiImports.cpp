/*
 * Shows a window with an empty mail table, an empty status list and a notice that the import is
 * unavailable. The import button only repeats that notice, and the other two buttons both reject
 * the dialog. Each time the program shows the window, showEvent checks the user's right first and
 * then either has the dialog closed or empties both lists.
 */
#include "teaching/TPatstavDarbiImports.h"

#include "core/Rights.h"
#include "core/TeachingRights.h"
#include "platform/prompts/Prompts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace kv::teaching {

// The label and the import button's message both take their text from here, so they can't drift
// apart.
QString EmailImportUnavailableText()
{
    return QStringLiteral("Patstāvīgo darbu imports no e-pasta šajā sistēmā nav pieejams: vēstules netiek lasītas un "
                          "nekas netiek saglabāts.");
}

TPatstavDarbiImports::TPatstavDarbiImports(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TPatstavDarbiImports"));
    setWindowTitle(QStringLiteral("Patstāvīgo darbu imports no  e-mail"));
    grdMaili = new QTableWidget(0, 5, this);
    grdMaili->setObjectName(QStringLiteral("grdMaili"));
    grdMaili->setHorizontalHeaderLabels({QStringLiteral("E_mail"), QStringLiteral("Kods"), QStringLiteral("Studenta vārds, uzvārds"),
                                         QStringLiteral("Studiju kurss"), QStringLiteral("Pielik.")});
    grdMaili->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grdMaili->setSelectionBehavior(QAbstractItemView::SelectRows);
    grdMaili->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lstStatuss = new QListWidget(this);
    lstStatuss->setObjectName(QStringLiteral("lstStatuss"));
    lblNotice = new QLabel(EmailImportUnavailableText(), this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setWordWrap(true);
    btImports = new QPushButton(QStringLiteral("Importēt no e-mail"), this);
    btImports->setObjectName(QStringLiteral("btImports"));
    btSave = new QPushButton(QStringLiteral("Apstiprināt ielasītos"), this);
    btSave->setObjectName(QStringLiteral("btSave"));
    btClose = new QPushButton(QStringLiteral("Aizvērt"), this);
    btClose->setObjectName(QStringLiteral("btClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btImports);
    buttons->addWidget(btSave);
    buttons->addStretch();
    buttons->addWidget(btClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblNotice);
    // Stretch 1 gives the table the spare height when the window grows.
    layout->addWidget(grdMaili, 1);
    layout->addWidget(lstStatuss);
    layout->addLayout(buttons);
    connect(btImports, &QPushButton::clicked, this, [this] {
        kv::prompts().message(EmailImportUnavailableText(), kv::Prompts::Icon::Information, {}, this);
    });
    // nothing was read, so there is nothing to confirm
    connect(btSave, &QPushButton::clicked, this, &QDialog::reject);
    connect(btClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TPatstavDarbiImports::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They must not repeat the right check or clear the lists.
    if (event->spontaneous())
        return;
    if (!kv::core::HasRight(kv::teaching::rights::GradeSheets, kv::core::New)) {
        // The dialog is still in the middle of being shown, and exec() may not have started its
        // event loop yet. The queued call lets reject run from an event loop, where it can end the
        // dialog properly.
        QMetaObject::invokeMethod(this, &QDialog::reject, Qt::QueuedConnection);
        kv::prompts().message(QStringLiteral("Jums nav tiesību atvērt šo logu !!!"), kv::Prompts::Icon::Warning, {}, this);
        // Without the right, the lists are not touched, since the window is about to close.
        return;
    }
    grdMaili->setRowCount(0);
    lstStatuss->clear();
}

} // namespace kv::teaching
