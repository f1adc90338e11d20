#include "finance/TPrKlBilance.h"

#include "core/Session.h"
#include "finance/TGetLaikaPeriods.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"

#include <memory>

namespace kv::finance {

using namespace kv::report;

namespace {

// Every column holds the longest value its field can have: the dates, the
// 20 characters of an invoice's or a payment's number, an amount of the
// ledger's size. A value wider than its column shrinks rather than is cut.
const QList<Column>& statementColumns()
{
    static const QList<Column> c = {
        {QStringLiteral("Rēķina datums"), 0, 16},          {QStringLiteral("Rēķina numurs"), 16, 28},
        {QStringLiteral("Plānotais apmaks. datums"), 44, 16}, {QStringLiteral("Rēķina kopējā summa"), 60, 20},
        {QStringLiteral("Datums"), 80, 16},                 {QStringLiteral("Banka"), 96, 18},
        {QStringLiteral("Kase"), 114, 18},                  {QStringLiteral("Cits apmaksas veids"), 132, 18},
        {QStringLiteral("Rēķina atlikums"), 150, 19},       {QStringLiteral("Kopējais atlikums"), 169, 19},
        {QStringLiteral("Apmaksas dokumenta Nr"), 188, 28}, {QStringLiteral("Kavētās dienas"), 216, 11},
        {QStringLiteral("Soda nauda"), 227, 19},
        {QStringLiteral("Apmaksas atšifrējums pa maksājumiem"), 246, 31},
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

// The smallest print a value shrinks to before it wraps.
constexpr double kSmallest = 6;
// The room a column caption keeps from its column's edges (mm).
constexpr double kCaptionMargin = 0.7;
const QString kOtherPeriod = QStringLiteral("(#0.00)");

QVariant paid(Cents c) { return c == 0 ? QVariant() : ReportAmount(c); }
QString date(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

kv::db::RowSet rowsOf(const Statement& st, const QDate& from, const QDate& to)
{
    kv::db::RowSet rs;
    rs.columns = statementFields() + QStringList{QStringLiteral("CITS_PERIODS")};
    for (const StatementLine& l : st.lines) {
        if (!l.printed)
            continue;
        rs.rows << QVariantList{date(l.invoiceDate),
                                l.invoiceNumber,
                                date(l.due),
                                l.invoiceTotal ? ReportAmount(*l.invoiceTotal) : QVariant(),
                                date(l.payDate),
                                paid(l.bank),
                                paid(l.cash),
                                paid(l.other),
                                ReportAmount(l.remaining),
                                ReportAmount(l.runningBalance),
                                l.payDate.isValid() ? l.payNumber : QString(),
                                l.daysLate ? QVariant(*l.daysLate) : QVariant(),
                                l.lateFee ? ReportAmount(*l.lateFee) : QVariant(),
                                l.breakdown,
                                // an invoice of another period: its total is not the period's
                                l.invoiceTotal && (l.invoiceDate < from || l.invoiceDate > to)};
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
    AddValue(t, QStringLiteral("STUDENTS"), [this](const Context&) { return m_st.studentName; }, {30, 0, w - 30, 5})
        .setAutoStretch();

    // Column captions under one another where they are long, each inside
    // its own column and clear of its edges, so that two captions side by
    // side never read as one; "APMAKSĀTS" spans the four paid columns above
    // theirs.
    Band& ch = m_rep.columnHeader().setHeight(17);
    ch.addText(QStringLiteral("APMAKSĀTS"), {cols[4].left, 0.5, cols[7].left + cols[7].width - cols[4].left, 4})
        .setFontSize(7).setBold().setAlignment(Qt::AlignHCenter).setName("APMAKSATS");
    ch.addHLine(5, cols[4].left, cols[7].left + cols[7].width);
    for (const Column& c : cols)
        ch.addText(c.text, {c.left + 0.3, 5.5, c.width - 0.6, 11}).setFontSize(7).setBold().setWordWrap()
            .setPadding(kCaptionMargin).setName(QStringLiteral("CAPTION"));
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

    // one statement is one student's: one group with its opening and closing.
    // The student's details take a line of their own, as long as they need
    // (two names of 60 letters, the certificate's 30): the opening balance
    // under them, in the running balance's column.
    Group& g = m_rep.addGroup([](const Context&) { return QVariant(1); });
    Band& gh = g.header().setHeight(12);
    AddValue(gh, QStringLiteral("KLIENTA_REKVIZITI"), [this](const Context&) { return m_st.studentHeading; },
             {0, 1, w, 5}).setBold().setAutoStretch();
    // a balance's caption ends right of the paid columns, before its figure
    const QRectF balanceCaption(cols[5].left, 6.5, cols[9].left - 1 - cols[5].left, 5);
    AddCaption(gh, QStringLiteral("Studenta sākotnējais atlikums :"), balanceCaption).setAlignment(Qt::AlignRight);
    AddValue(gh, QStringLiteral("SAKUMA_ATLIKUMS"), [this](const Context&) { return ReportAmount(m_st.opening); },
             {cols[9].left, 6.5, cols[9].width - 1, 5}).setFormat(ReportAmountFormat).setShrinkToFit(kSmallest)
        .setAlignment(Qt::AlignRight);

    Band& d = m_rep.detail().setHeight(5);
    const auto& fields = statementFields();
    Label* total = nullptr;
    for (int i = 0; i < fields.size(); ++i) {
        Label& l = d.addField(fields[i], {cols[i].left, 0.5, cols[i].width - 1, 4}).setFontSize(8).setName(fields[i]);
        const bool left = i == 0 || i == 2 || i == 4 || i == 10 || i == 13;
        if (!left)
            l.setAlignment(Qt::AlignRight);
        if (i == 13)
            l.setFontSize(7).setAutoStretch();
        else
            l.setShrinkToFit(kSmallest);
        if (i == 3 || i == 5 || i == 6 || i == 7 || i == 8 || i == 9 || i == 12)
            l.setFormat(ReportAmountFormat);
        if (i == 3)
            total = &l;
    }
    // the total of an invoice of another period in parentheses
    d.setBeforePrint([total](Band&, const Context& c) {
        total->setFormat(c.value(QStringLiteral("CITS_PERIODS")).toBool() ? kOtherPeriod : ReportAmountFormat);
        return true;
    });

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
            AddValue(b, prefix + sums[i].first, [get](const Context&) { return ReportAmount(get()); },
                     {cols[sumColumn[i]].left, 1, cols[sumColumn[i]].width - 1, 5}, 8)
                .setFormat(ReportAmountFormat).setShrinkToFit(kSmallest).setAlignment(Qt::AlignRight);
        }
        AddCaption(b, closingCaption, balanceCaption).setAlignment(Qt::AlignRight);
        // one student: the report's opening is the student's
        AddValue(b, closingName, [this](const Context&) { return ReportAmount(m_st.closing); },
                 {cols[9].left, 6.5, cols[9].width - 1, 5}, 9)
            .setFormat(ReportAmountFormat).setShrinkToFit(kSmallest).setAlignment(Qt::AlignRight);
    };
    Band& gf = g.footer().setHeight(12).setFrame(FrameBottom).setSums();
    sumRow(gf, QStringLiteral("SUM_"), QStringLiteral("Kopā studentam:"), QStringLiteral("Studenta beigu atlikums :"),
           QStringLiteral("BEIGU_ATLIKUMS"));
    Band& s = m_rep.summary().setHeight(13).setFrame(FrameTop | FrameBottom).setSums();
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
