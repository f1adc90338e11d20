/*
 * Builds two modal dialogs that only collect input: the register filter, handed over as an
 * OrderFilter, and the date for signing orders. Neither closes by its main button until its dates
 * pass verification. The dialog objects are meant to be shown repeatedly, so field values outlive
 * a closing, and only the sign confirmation is reset for each showing. The filter's list of kinds
 * stays empty until fillKinds() has run.
 */
#include "affairs/OrderDialogs.h"

#include "core/Session.h"
#include "core/ui/DateField.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "core/ValueItems.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kv::affairs {

namespace {

kv::ui::DateField* dateField(QWidget* parent, const QString& name)
{
    auto* d = new kv::ui::DateField(parent);
    d->setObjectName(name);
    return d;
}

} // namespace

TO_PaveleFiltrs::TO_PaveleFiltrs(QWidget* parent)
    : QDialog(parent)
    , DatNo(dateField(this, QStringLiteral("DatNo")))
    , DatLidz(dateField(this, QStringLiteral("DatLidz")))
    , shNumurs(new QLineEdit(this))
    , chkPaveluVeidi(new QListWidget(this))
    , rdParakstitsStatuss(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("TO_PaveleFiltrs"));
    setWindowTitle(QStringLiteral("Pavēļu/Rīkojumu atlase"));
    // The starting range is wide enough to take in any ordinary order date, so a filter left
    // untouched does not narrow the list by date.
    DatNo->setDate(QDate(1900, 1, 1));
    DatLidz->setDate(QDate(3000, 12, 31));
    shNumurs->setObjectName(QStringLiteral("shNumurs"));
    shNumurs->setMaxLength(30);
    chkPaveluVeidi->setObjectName(QStringLiteral("chkPaveluVeidi"));

    auto* dates = new QHBoxLayout;
    dates->addWidget(DatNo);
    dates->addWidget(new QLabel(QStringLiteral("-"), this));
    dates->addWidget(DatLidz);
    dates->addStretch();
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Datums :"), dates);
    form->addRow(QStringLiteral("Numurs :"), shNumurs);
    form->addRow(QStringLiteral("Pavēļu veidi :"), chkPaveluVeidi);

    auto* box = new QGroupBox(QStringLiteral("Parakstīts/neparakstīts"), this);
    auto* radios = new QHBoxLayout(box);
    const QStringList items = {QStringLiteral("Visas"), QStringLiteral("Parakstītās"), QStringLiteral("Neparakstītās")};
    for (int i = 0; i < items.size(); ++i) {
        auto* r = new QRadioButton(items[i], box);
        r->setObjectName(QStringLiteral("rdParakstitsStatuss_%1").arg(i));
        // The position in the list becomes the button's id, and filter() passes that id on as the
        // signed status: 0 all, 1 signed, 2 unsigned. Reordering the texts would change what the
        // numbers mean.
        rdParakstitsStatuss->addButton(r, i);
        radios->addWidget(r);
    }
    rdParakstitsStatuss->button(0)->setChecked(true);

    auto* ok = new QPushButton(QStringLiteral("Atlasīt"), this);
    ok->setObjectName(QStringLiteral("btAtlasit"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, [this] {
        // With a date that fails verification the dialog stays open, so accepting it implies that
        // both dates passed.
        if (kv::ui::VerifyDates({DatNo, DatLidz}))
            accept();
    });
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(box);
    layout->addLayout(buttons);
    resize(520, 460);
}

void TO_PaveleFiltrs::fillKinds()
{
    // Clearing first keeps a second call from doubling the list, but it also drops the user's
    // ticks. It needs the session's transaction, which is why the constructor's widgets can be
    // built without a database read.
    chkPaveluVeidi->clear();
    const kv::db::RowSet rs = kv::db::Query::select(kv::core::sessionTransaction(), OrderKindsSql());
    for (int r = 0; r < rs.size(); ++r) {
        QListWidgetItem* item = kv::core::AddValueItem(chkPaveluVeidi, rs.value(r, QStringLiteral("GNOS")).toString());
        // the key travels as data, never as text to be cut
        item->setData(Qt::UserRole, rs.value(r, QStringLiteral("ISN")).toInt());
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // A list item shows a check box only once it has a check state, so this line makes the box
        // appear as well as leaving it empty.
        item->setCheckState(Qt::Unchecked);
    }
}

OrderFilter TO_PaveleFiltrs::filter() const
{
    OrderFilter f;
    f.from = DatNo->date();
    f.to = DatLidz->date();
    f.number = shNumurs->text();
    // Only ticked rows add their key; with nothing ticked, kinds stays an empty list.
    for (int i = 0; i < chkPaveluVeidi->count(); ++i)
        if (chkPaveluVeidi->item(i)->checkState() == Qt::Checked)
            f.kinds << chkPaveluVeidi->item(i)->data(Qt::UserRole).toInt();
    // A button group answers -1 when no button is checked; that is turned into 0, the "all"
    // choice.
    f.signedStatus = std::max(0, rdParakstitsStatuss->checkedId());
    return f;
}

void TO_PaveleFiltrs::setOrder(const QDate& date, const QString& number)
{
    // Both ends get the same day, so the range covers that date alone.
    DatNo->setDate(date);
    DatLidz->setDate(date);
    shNumurs->setText(number);
    // Back to "all", so that an earlier choice of signed or unsigned cannot hide the order being
    // looked for.
    rdParakstitsStatuss->button(0)->setChecked(true);
}

TGetApstiprDat::TGetApstiprDat(QWidget* parent)
    : QDialog(parent)
    , ApstDatums(dateField(this, QStringLiteral("ApstDatums")))
{
    setObjectName(QStringLiteral("TGetApstiprDat"));
    setWindowTitle(QStringLiteral("Parkstīšanas datums"));
    // Set only here, not in ask(), so a dialog kept open past midnight or reused the next day
    // still offers the earlier date.
    ApstDatums->setDate(kv::clock::today());
    auto* sign = new QPushButton(QStringLiteral("Parakstīt"), this);
    sign->setObjectName(QStringLiteral("BitBtn1"));
    sign->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("Aizvērt"), this);
    close->setObjectName(QStringLiteral("BitBtn2"));
    connect(sign, &QPushButton::clicked, this, [this] {
        if (!ApstDatums->verify())
            return;
        // The flag is raised only after the date has been verified. Closing by the other button or
        // by Escape goes through reject() and leaves it as ask() set it.
        SignConfirmed = true;
        accept();
    });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Datums"), this));
    row->addWidget(ApstDatums);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(sign);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addLayout(buttons);
}

bool TGetApstiprDat::ask()
{
    // The object is reused, so without this reset a confirmed signing would still read as true
    // after the next showing was cancelled.
    SignConfirmed = false;
    exec();
    return SignConfirmed;
}

QDate TGetApstiprDat::date() const
{
    // Gives whatever the field holds, even after a cancelled showing, so the date counts for
    // signing only when ask() returned true.
    return ApstDatums->date();
}

} // namespace kv::affairs
