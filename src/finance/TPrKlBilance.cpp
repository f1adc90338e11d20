#include "finance/TPrKlBilance.h"

#include "core/Session.h"
#include "finance/TGetLaikaPeriods.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"

#include <memory>

namespace kv::finance {

using namespace kv::report;

namespace {

const QList<Column>& statementColumns()
{
    static const QList<Column> c = {
        {QStringLiteral("Rēķina datums"), 0, 18},          {QStringLiteral("Rēķina numurs"), 18, 18},
        {QStringLiteral("Plānotais apmaks. datums"), 36, 18}, {QStringLiteral("Rēķina kopējā summa"), 54, 20},
        {QStringLiteral("Datums"), 74, 18},                 {QStringLiteral("Banka"), 92, 17},
        {QStringLiteral("Kase"), 109, 17},                  {QStringLiteral("Cits apmaksas veids"), 126, 17},
        {QStringLiteral("Rēķina atlikums"), 143, 18},       {QStringLiteral("Kopējais atlikums"), 161, 18},
        {QStringLiteral("Apmaksas dokumenta Nr"), 179, 20}, {QStringLiteral("Kavētās dienas"), 199, 13},
        {QStringLiteral("Soda nauda"), 212, 17},
        {QStringLiteral("Apmaksas atšifrējums pa maksājumiem"), 229, 48},
    };
    return c;
}

// The fields of the detail row, in column order.
const QStringList& statementFields()
{
    static const QStringList f = {"PZDATUMS", "PZNUMURS", "APMLIDZ", "PZSUMMA", "APMDAT", "BANKA", "KASE",
                                  "CITS", "PZATLIKUMS", "KOPATLIKUMS", "APMNR", "KAVDIENAS", "SODANAUDA",
                                  "PIEZIMES"};
    return f;
}

QString amount(Cents c) { return FormatAmountPoint(c); }
QString paidText(Cents c) { return c == 0 ? QString() : FormatAmountPoint(c); }
QString date(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

kv::db::RowSet rowsOf(const Statement& st, const QDate& from, const QDate& to)
{
    kv::db::RowSet rs;
    rs.columns = statementFields();
    for (const StatementLine& l : st.lines) {
        if (!l.printed)
            continue;
        QString total;
        if (l.invoiceTotal) {
            total = amount(*l.invoiceTotal);
            // an invoice of another period: its total is not the period's
            if (l.invoiceDate < from || l.invoiceDate > to)
                total = u'(' + total + u')';
        }
        rs.rows << QVariantList{date(l.invoiceDate),
                                l.invoiceNumber,
                                date(l.due),
                                total,
                                date(l.payDate),
                                paidText(l.bank),
                                paidText(l.cash),
                                paidText(l.other),
                                amount(l.remaining),
                                amount(l.runningBalance),
                                l.payDate.isValid() ? l.payNumber : QString(),
                                l.daysLate ? QString::number(*l.daysLate) : QString(),
                                l.lateFee ? amount(*l.lateFee) : QString(),
                                l.breakdown};
    }
    return rs;
}

} // namespace

TPrKlBilance::TPrKlBilance()
{
    m_rep.setLandscape();
    m_rep.setBeforePrint([this] { return beforePrint(); });
    const double w = m_rep.page().contentWidth();
    const auto& cols = statementColumns();

    Band& h = m_rep.pageHeader().setHeight(14);
    h.addExpr([](const Context&) { return kv::core::MainFormDati().OrgName; }, {0, 0, 180, 5}).setName("ORGNOS");
    h.addExpr([this](const Context&) { return m_st.title; }, {0, 6, 200, 6}).setBold().setItalic().setName("TITLE");
    h.addPrintTime({w - 70, 0, 70, 4}, QStringLiteral("Drukāts : ")).setFontSize(8).setAlignment(Qt::AlignRight);
    h.addPageNumber({w - 70, 5, 70, 4}, QStringLiteral("Lappuse : %1")).setFontSize(8).setAlignment(Qt::AlignRight);

    Band& t = m_rep.titleBand().setHeight(7);
    AddCaption(t, QStringLiteral("Students(-i) :"), {0, 0, 30, 5});
    AddValue(t, QStringLiteral("STUDENTS"), [this](const Context&) { return m_st.studentName; }, {30, 0, 200, 5});

    // Column captions under one another where they are long, each inside
    // its own column; "APMAKSĀTS" spans the four paid columns above theirs.
    Band& ch = m_rep.columnHeader().setHeight(17);
    ch.addText(QStringLiteral("APMAKSĀTS"), {cols[4].left, 0.5, cols[7].left + cols[7].width - cols[4].left, 4})
        .setFontSize(7).setBold().setAlignment(Qt::AlignHCenter).setName("APMAKSATS");
    ch.addHLine(5, cols[4].left, cols[7].left + cols[7].width);
    for (const Column& c : cols)
        ch.addText(c.text, {c.left + 0.3, 5.5, c.width - 0.6, 11}).setFontSize(7).setBold().setWordWrap().setName(
            QStringLiteral("CAPTION"));
    ch.addHLine(0, 0, w);
    ch.addHLine(17, 0, w);
    // the penalty column says to which date
    ch.setBeforePrint([this](Band& b, const Context&) {
        for (const auto& e : b.elements())
            if (e->kind() == Element::Kind::Label) {
                auto* l = static_cast<Label*>(e.get());
                if (l->text().startsWith(QLatin1String("Soda nauda")))
                    l->setText(QStringLiteral("Soda nauda uz ") + date(m_st.penaltyDate));
            }
        return true;
    });

    // one statement is one student's: one group with its opening and closing
    Group& g = m_rep.addGroup([](const Context&) { return QVariant(1); });
    Band& gh = g.header().setHeight(7);
    AddValue(gh, QStringLiteral("KLIENTA_REKVIZITI"), [this](const Context&) { return m_st.studentHeading; },
             {0, 1, 140, 5}).setBold();
    AddCaption(gh, QStringLiteral("Studenta sākotnējais atlikums :"), {cols[8].left - 60, 1, 60, 5})
        .setAlignment(Qt::AlignRight);
    AddValue(gh, QStringLiteral("SAKUMA_ATLIKUMS"), [this](const Context&) { return amount(m_st.opening); },
             {cols[9].left, 1, cols[9].width - 1, 5}).setBold().setAlignment(Qt::AlignRight);

    Band& d = m_rep.detail().setHeight(5);
    const auto& fields = statementFields();
    for (int i = 0; i < fields.size(); ++i) {
        Label& l = d.addField(fields[i], {cols[i].left, 0.5, cols[i].width - 1, 4}).setFontSize(8).setName(fields[i]);
        const bool left = i == 0 || i == 2 || i == 4 || i == 10 || i == 13;
        if (!left)
            l.setAlignment(Qt::AlignRight);
        if (i == 13)
            l.setFontSize(7).setAutoStretch();
    }

    // the sums of a statement's printed rows, under their columns: the
    // student's (group footer) and the report's (summary), named with a prefix
    const QList<QPair<QString, std::function<Cents()>>> sums = {
        {"PZSUMMA", [this] { return m_st.periodInvoices; }}, {"BANKA", [this] { return m_st.bank; }},
        {"KASE", [this] { return m_st.cash; }},             {"CITS", [this] { return m_st.other; }},
        {"SODANAUDA", [this] { return m_st.lateFees; }},
    };
    const int sumColumn[] = {3, 5, 6, 7, 12};
    auto sumRow = [&](Band& b, const QString& prefix, const QString& caption, const QString& closingCaption,
                      const QString& closingName) {
        AddCaption(b, caption, {0, 1, 50, 5}).setBold().setItalic();
        for (int i = 0; i < sums.size(); ++i) {
            const auto get = sums[i].second;
            AddValue(b, prefix + sums[i].first, [get](const Context&) { return amount(get()); },
                     {cols[sumColumn[i]].left, 1, cols[sumColumn[i]].width - 1, 5}, 8)
                .setAlignment(Qt::AlignRight);
        }
        AddCaption(b, closingCaption, {cols[8].left - 60, 6.5, 60 + cols[8].width, 5}).setAlignment(Qt::AlignRight);
        // one student: the report's opening is the student's
        AddValue(b, closingName, [this](const Context&) { return amount(m_st.closing); },
                 {cols[9].left, 6.5, cols[9].width - 1, 5}, 9)
            .setAlignment(Qt::AlignRight);
    };
    Band& gf = g.footer().setHeight(12).setFrame(FrameBottom);
    sumRow(gf, QStringLiteral("SUM_"), QStringLiteral("Kopā studentam:"), QStringLiteral("Studenta beigu atlikums :"),
           QStringLiteral("BEIGU_ATLIKUMS"));
    Band& s = m_rep.summary().setHeight(13).setFrame(FrameTop | FrameBottom);
    sumRow(s, QStringLiteral("KOPA_"), QStringLiteral("Kopā atskaitē:"), QStringLiteral("Beigu atlikums :"),
           QStringLiteral("KOPA_BEIGU_ATLIKUMS"));
}

QString TPrKlBilance::noDataText() const
{
    return QStringLiteral("Studentam līdz perioda beigām nav ne rēķinu, ne maksājumu !!!");
}

bool TPrKlBilance::beforePrint()
{
    const QDate penalty = PenaltyAsOfToday ? kv::clock::today() : DatLidz;
    m_st = BuildStatement(kv::core::sessionTransaction(), StudentIsn, DatNo, DatLidz, InvoiceKind, penalty);
    m_rep.setTitle(m_st.title);
    m_rep.setRows(rowsOf(m_st, DatNo, DatLidz));
    return true;
}

void ShowStudentStatement(QWidget* owner, int student)
{
    TGetLaikaPeriods* dialog = SharedPeriodDialog(owner);
    dialog->SetDefaultPeriod();
    if (dialog->exec() != QDialog::Accepted)
        return;
    static std::unique_ptr<TPrKlBilance> form; // one for the run
    if (!form)
        form = std::make_unique<TPrKlBilance>();
    form->StudentIsn = student;
    form->DatNo = dialog->from();
    form->DatLidz = dialog->to();
    form->PenaltyAsOfToday = true;
    form->InvoiceKind = dialog->kind();
    form->Preview();
}

} // namespace kv::finance
