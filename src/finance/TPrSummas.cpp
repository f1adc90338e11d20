/*
 * Prints the sums per student, per group or per programme with one class; the SumsBy value given
 * to the constructor picks the columns. The constructor only builds the layout, and beforePrint
 * computes the sums from the public selection members, so those have to be set before the layout
 * runs. The lines go into one row set of the same shape for all three kinds, and each layout picks
 * its columns from it by name. The totals are read from m_sums directly.
 */
#include "finance/TPrSummas.h"

#include "core/Session.h"
#include "platform/db/Query.h"

namespace kv::finance {

using namespace kv::report;

namespace {

// Pairs with kAmountFields and amountsOf by position: entry 3 is the caption for APMSUMMA, filled
// from paid. Insert or move an amount in all three together.
const QStringList kAmountCaptions = {"Tarifs 1.semestrī", "Tarifs 2.semestrī", "Summa gadā",
                                     "Samaksāts (par periodu)", "Parāds", "Pārmaksa"};
const QStringList kAmountFields = {"T1", "T2", "GADS", "APMSUMMA", "PARADS", "PARMAKSA"};

// Gives the amounts in the order of kAmountFields; used for the detail rows and for the totals, so
// both follow the same columns.
QList<Cents> amountsOf(const SumsLine& l)
{
    return {l.sem1, l.sem2, l.year, l.paid, l.debt, l.overpaid};
}


// An index outside 0 to 3 falls back to the last text, "Visi".
QString statusText(int status)
{
    static const QStringList t = {"Aktīvie", "Eksmatrikulētie", "Akadēmiskā atvaļinājumā", "Visi"};
    return t.value(status, t.last());
}

} // namespace

// Builds the bands for one kind of sums. The lambdas read m_sums and the other members when a band
// prints, after beforePrint has filled them.
TPrSummas::TPrSummas(SumsBy by) : m_by(by)
{
    // Has to come before contentWidth() is read, since the column widths below are computed from
    // it.
    if (by == SumsBy::Student)
        m_rep.setLandscape();
    m_rep.setBeforePrint([this] { return beforePrint(); });
    m_rep.setPrintIfEmpty(true);
    const double w = m_rep.page().contentWidth();

    Band& h = m_rep.pageHeader().setHeight(10);
    h.addExpr([this](const Context&) { return m_org; }, {0, 0, w - 72, 6}).setBold().setName("ORGNOS");
    h.addPrintTime({w - 70, 0, 70, 4}, QStringLiteral("Printed : ")).setFontSize(8).setAlignment(Qt::AlignRight);
    h.addPageNumber({w - 70, 5, 70, 4}, QStringLiteral("Page : %1")).setFontSize(8).setAlignment(Qt::AlignRight);

    Band& t = m_rep.titleBand().setHeight(28);
    t.addExpr([this](const Context&) { return m_sums.title; }, {0, 0, w, 6}).setBold().setAlignment(Qt::AlignHCenter)
        .setName("TITLE");
    addSelectionLines(t, w - 40, 60);
    AddValue(t, QStringLiteral("STATUSS"), [this](const Context&) { return statusText(StatusIndex); },
             {0, 23, 80, 5});

    // cols and fields run in parallel: the detail band takes the position from one and the field
    // name from the other at the same index.
    QList<Column> cols;
    QStringList fields;
    if (by == SumsBy::Student) {
        cols = {{"Nr.", 0, 10}, {"Vārds", 10, 30}, {"Uzvārds", 40, 35}, {"Personas kods", 75, 25},
                {"Kurss", 100, 12}, {"Grupa", 112, 20}};
        fields = {"NR", "VARDS", "UZVARDS", "PERS_KODS", "KURSS", "GRUPA"};
    } else if (by == SumsBy::Group) {
        // The student count sits at 45 with a width of 17 here and in the programme layout, which
        // lets a single KOPA_SKAITS label in the summary serve both.
        cols = {{"Nr.", 0, 8}, {"Kurss", 8, 12}, {"Grupa", 20, 25}, {"Studentu skaits", 45, 17}};
        fields = {"NR", "KURSS", "GRUPA", "SKAITS"};
    } else {
        cols = {{"Studuju programmas nosaukums", 0, 45}, {"Studentu skaits", 45, 17}};
        fields = {"GNOS", "SKAITS"};
    }
    // The amounts share what the fixed columns leave. These end at 132 for students and at 62 for
    // groups and programmes; with a content width of 190 the latter leaves 128 / 6, about 21.3 for
    // each amount.
    const double x0 = cols.last().left + cols.last().width;
    const double cw = (w - x0) / kAmountFields.size();
    for (int i = 0; i < kAmountFields.size(); ++i) {
        cols << Column{kAmountCaptions[i], x0 + i * cw, cw};
        fields << kAmountFields[i];
    }
    AddColumnCaptions(m_rep.columnHeader().setHeight(10), cols, 10, 8);

    Band& d = m_rep.detail().setHeight(5);
    for (int i = 0; i < fields.size(); ++i) {
        Label& l = d.addField(fields[i], {cols[i].left, 0.5, cols[i].width - 1, 4}).setFontSize(8).setName(fields[i]);
        // The amount columns are the ones appended from x0 on, so the left edge is enough to
        // recognise them; the running number and the count are added by name.
        const bool number =
            cols[i].left >= x0 || fields[i] == QLatin1String("NR") || fields[i] == QLatin1String("SKAITS");
        if (number)
            l.setAlignment(Qt::AlignRight);
        if (cols[i].left >= x0)
            l.setFormat(ReportAmountFormat);
        // names wrap at their blanks; numbers and codes shrink rather than wrap
        if (number || fields[i] == QLatin1String("PERS_KODS") || fields[i] == QLatin1String("KURSS"))
            l.setShrinkToFit();
        else
            l.setAutoStretch();
    }

    Band& s = m_rep.summary().setHeight(6).setFrame(FrameTop | FrameBottom);
    AddCaption(s, QStringLiteral("Kopā"), {0, 0.5, 30, 5}).setBold();
    // The student layout has no count column to put this total under.
    if (by != SumsBy::Student)
        AddValue(s, QStringLiteral("KOPA_SKAITS"), [this](const Context&) { return m_sums.totals.students; },
                 {45, 0.5, 16, 5}, 8)
            .setAlignment(Qt::AlignRight).setShrinkToFit();
    for (int i = 0; i < kAmountFields.size(); ++i)
        AddValue(s, QStringLiteral("KOPA_") + kAmountFields[i],
                 [this, i](const Context&) { return ReportAmount(amountsOf(m_sums.totals)[i]); },
                 {x0 + i * cw, 0.5, cw - 1, 5}, 8)
            .setAlignment(Qt::AlignRight).setFormat(ReportAmountFormat).setShrinkToFit();
}

QString TPrSummas::noDataText() const
{
    return QStringLiteral("Nav datu !!!");
}

// The order matters: m_sums has to be built before its title is passed on and its lines are turned
// into rows.
bool TPrSummas::beforePrint()
{
    auto& tr = kv::core::sessionTransaction();
    readHeading(tr);
    m_sums = BuildSums(tr, m_by, Period, InvoiceKind, Students, StatusIndex);
    m_rep.setTitle(m_sums.title);
    kv::db::RowSet rs;
    // The row built below has to follow this order exactly. Columns that a layout does not show
    // are filled all the same.
    rs.columns = QStringList{"NR", "VARDS", "UZVARDS", "PERS_KODS", "KURSS", "GRUPA", "SKAITS", "GNOS"} + kAmountFields;
    int nr = 0;
    for (const SumsLine& l : m_sums.lines) {
        // The surname is what follows the first name and one blank in the full name: after a first
        // name of 4 letters it starts at index 5. Numbering starts at 1 and follows the order of
        // m_sums.lines.
        QVariantList row{++nr, l.firstName, l.name.mid(l.firstName.size() + 1), l.personalCode, l.course, l.group,
                         l.students, l.name};
        for (Cents c : amountsOf(l))
            row << ReportAmount(c);
        rs.rows << row;
    }
    m_rep.setRows(rs);
    return true;
}

} // namespace kv::finance
