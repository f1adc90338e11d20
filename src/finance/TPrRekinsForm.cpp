/*
 * Prepares one invoice for printing in two phases. The constructor lays out the bands once and
 * ties each label to a query column or, through a lambda, to a member; beforePrint later loads the
 * data for the invoice in InvoiceIsn, so InvoiceIsn has to be set before the layout runs. The
 * query repeats the header and student columns on each line row, which lets the title, totals and
 * footer read them just as the detail band does. The words, the VAT caption and the supplier's
 * details are not in those rows, so beforePrint keeps them in members.
 */
#include "finance/TPrRekinsForm.h"

#include "core/MyProcStrings.h"
#include "core/Session.h"
#include "documents/AmountWords.h"
#include "finance/Money.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"

#include <algorithm>
#include <cmath>

namespace kv::finance {

using namespace kv::report;

namespace {

const QString kFont = QStringLiteral("Arial");

// The label comes back by reference so that the layout code can chain bold, alignment or a name
// onto the shared font and size.
Label& text(Band& b, const QString& t, const QRectF& r, double pt = 9)
{
    return b.addText(t, r).setFontFamily(kFont).setFontSize(pt);
}

// The name only labels the object; what prints comes from the expression alone. The two may
// differ: the label CENA shows the column CENA_PVN.
Label& value(Band& b, const QString& name, Expr e, const QRectF& r, double pt = 9)
{
    return b.addExpr(std::move(e), r).setFontFamily(kFont).setFontSize(pt).setName(name);
}

} // namespace

// Rates are rounded before they are compared, so tiny differences in stored values do not give two
// entries, and then sorted, so the line order does not matter: 21, 12, 21 becomes 12, 21 and reads
// "PVN 12 %, 21 % ".
QString VatCaption(const QList<double>& rates)
{
    QList<double> distinct;
    for (double r : rates) {
        const double rounded = kv::core::RoundDigits(2, r);
        if (!distinct.contains(rounded))
            distinct << rounded;
    }
    std::sort(distinct.begin(), distinct.end());
    // An invoice without rows arrives here with an empty list; the 0 keeps the caption from ending
    // after "PVN".
    if (distinct.isEmpty())
        distinct << 0;
    QStringList parts;
    // The 'g' format drops trailing zeros: 21.00 prints as 21 and 5.50 as 5.5.
    for (double r : distinct)
        parts << QString::number(r, 'g', 6) + QStringLiteral(" %");
    return QStringLiteral("PVN ") + parts.join(QStringLiteral(", ")) + u' ';
}

// The lines are inner-joined, so an invoice that has a header but no lines gives no rows at all,
// the case noDataText words. The fee item and the student are outer-joined: a line whose item is
// missing still prints, with an empty name, and a missing student leaves the recipient's columns
// null. CENA_PVN is the same calculation as SUMMA_PVN with a quantity of 1.
kv::db::RowSet InvoicePrintRows(kv::db::Transaction& tr, int invoiceIsn)
{
    // the fee item's whole name (the printout wraps it at its blanks, never
    // cuts it); empty amounts count as 0; the line amounts carry the VAT and the
    // line's surcharge (+) or discount (-) in percent, computed exactly by
    // the database and rounded to the three decimals the form prints
    return kv::db::Query::select(tr,
        QStringLiteral(
            "SELECT H.DATUMS, H.NUMURS, H.APMAKS_LIDZ, H.KOMENTARS, "
            "COALESCE(H.KOPSUMMA, 0) AS KOPSUMMA, COALESCE(H.PVNSUMMA, 0) AS PVNSUMMA, "
            "COALESCE(H.BEZPVNSUMMA, 0) AS BEZPVNSUMMA, "
            "COALESCE(P.GNOS, '') AS PRECE, "
            "COALESCE(D.NODOKLIS, 0) AS NODOKLIS, "
            "KV_LINE_AMOUNT(D.CENA, 1, D.ATLAIDE, D.NODOKLIS, 1, 3) AS CENA_PVN, "
            "COALESCE(D.DAUDZUMS, 0) AS DAUDZUMS, "
            "KV_LINE_AMOUNT(D.CENA, D.DAUDZUMS, D.ATLAIDE, D.NODOKLIS, 1, 3) AS SUMMA_PVN, "
            "S.VARDS, S.UZVARDS, S.PILSETA, S.ADRESE, S.ZIP_NR, S.STUDAPL_NR, S.BANKAS_KONTS, S.BANKA, "
            "S.PERS_KODS "
            "FROM O_PAVOUT_HD H "
            "JOIN O_PAVOUT_DT D ON D.ISPAVOUTHD = H.ISN "
            "LEFT JOIN N_PRECE P ON P.ISN = D.ISPRECE "
            "LEFT JOIN N_STUDENTS S ON S.ISN = H.ISSTUDENTS "
            "WHERE H.ISN = :ISN ORDER BY D.ISN"),
        {{QStringLiteral("ISN"), invoiceIsn}});
}

// Runs before any invoice is known, so whatever varies between invoices has to be a field
// expression or a lambda evaluated at printing, not a value read here. The lambdas capture this
// and so depend on the object staying alive while m_rep is in use.
TPrRekinsForm::TPrRekinsForm()
{
    m_rep.setTitle(QStringLiteral("IENĀKOŠĀ PAVAZĪME"));
    m_rep.setBeforePrint([this] { return beforePrint(); });
    // Joined once here because both the recipient row and the postal block print it. The joined
    // text is limited to 200 characters, and an empty first name leaves the blank in front of the
    // surname.
    m_rep.addCalcField(QStringLiteral("ShKlients"), [](const Context& c) {
        return (c.text(QStringLiteral("VARDS")) + u' ' + c.text(QStringLiteral("UZVARDS"))).left(200);
    });
    // City, street and postal code in that order, limited to 100 characters together. The postal
    // block does not use this field; it prints ZIP_NR and ADRESE on their own lines.
    m_rep.addCalcField(QStringLiteral("ShAdrese"), [](const Context& c) {
        return (c.text(QStringLiteral("PILSETA")) + u' ' + c.text(QStringLiteral("ADRESE")) + u' '
                + c.text(QStringLiteral("ZIP_NR")))
            .left(100);
    });

    const double w = m_rep.page().contentWidth(); // 190
    const double col = 38;

    Band& t = m_rep.titleBand().setHeight(62);
    text(t, QStringLiteral("RĒĶINS"), {0, 0, w, 8}, 16).setBold().setAlignment(Qt::AlignHCenter);
    text(t, QStringLiteral("Rēķina apmaksas termiņš"), {w - 75, 10, 50, 5});
    value(t, QStringLiteral("APMAKS_LIDZ"), field(QStringLiteral("APMAKS_LIDZ")), {w - 25, 10, 25, 5})
        .setFormat(QStringLiteral("dd.MM.yyyy")).setBold();
    // The field serves both as the column to read and as the label's name; strong makes the value
    // bold and also lets it stretch.
    struct Row {
        QString caption;
        QString field;
        bool strong;
    };
    const QList<Row> rows = {
        {QStringLiteral("RĒĶINA Nr.:"), QStringLiteral("NUMURS"), false},
        {QStringLiteral("DATUMS :"), QStringLiteral("DATUMS"), false},
        {QStringLiteral("RĒĶINA SAŅĒMĒJS :"), QStringLiteral("ShKlients"), true},
        {QStringLiteral("Personas kods"), QStringLiteral("PERS_KODS"), true},
        {QStringLiteral("Adrese:"), QStringLiteral("ShAdrese"), true},
        {QStringLiteral("Banka :"), QStringLiteral("BANKA"), true},
        {QStringLiteral("Konts :"), QStringLiteral("BANKAS_KONTS"), true},
    };
    // y runs down the title band in steps of 6. The seven rows start at 16, 22 and so on to 52 and
    // leave y at 58 for the service date below the loop, so another row moves that line and the
    // band's fixed height has to grow with it.
    double y = 16;
    for (const Row& r : rows) {
        text(t, r.caption, {0, y, col, 5});
        // The personal code shares its line with the student card number. Its value ends at 38 +
        // 45 = 83, before the second caption at 88; the card number starts at 123 and gets the
        // remaining 190 - 38 - 85 = 67.
        const double width = r.field == QLatin1String("PERS_KODS") ? 45 : w - col;
        Label& v = value(t, r.field, field(r.field), {col, y, width, 5}).setItalic();
        if (r.field == QLatin1String("DATUMS"))
            v.setFormat(QStringLiteral("dd.MM.yyyy"));
        if (r.strong)
            v.setBold().setAutoStretch();
        if (r.field == QLatin1String("PERS_KODS")) {
            text(t, QStringLiteral("Stud.apliecības Nr."), {col + 50, y, 35, 5});
            value(t, QStringLiteral("STUDAPL_NR"), field(QStringLiteral("STUDAPL_NR")), {col + 85, y, w - col - 85, 5})
                .setItalic().setBold().setShrinkToFit();
        }
        y += 6;
    }
    text(t, QStringLiteral("Pakalpojuma sniegšanas datums :"), {0, y, 60, 5});
    // The service date is the invoice's own DATUMS printed a second time. It has a name of its own
    // because the label in the rows above already uses DATUMS.
    value(t, QStringLiteral("PAKALP_DATUMS"), field(QStringLiteral("DATUMS")), {60, y, 30, 5})
        .setFormat(QStringLiteral("dd.MM.yyyy")).setItalic().setBold();

    // The column edges 0, 100, 130 and 155 are repeated by hand in the detail band, and the
    // summary lines its amounts up at 155 too, so a moved column has to be changed in each of
    // these bands.
    Band& h = m_rep.columnHeader().setHeight(11);
    h.addHLine(0, 0, w, 0.5);
    text(h, QStringLiteral("Nosaukums"), {0, 2, 100, 8});
    text(h, QStringLiteral("Cena ar PVN\n(EUR)"), {100, 1, 30, 9}).setAlignment(Qt::AlignHCenter).setWordWrap();
    text(h, QStringLiteral("Skaits"), {130, 2, 25, 8}).setAlignment(Qt::AlignHCenter);
    text(h, QStringLiteral("Kopā ar PVN\n(EUR)"), {155, 1, 35, 9}).setAlignment(Qt::AlignHCenter).setWordWrap();
    h.addHLine(10.5, 0, w, 0.5);

    // the name wraps at its blanks; an amount wider than its column shrinks
    Band& d = m_rep.detail().setHeight(6);
    value(d, QStringLiteral("PRECE"), field(QStringLiteral("PRECE")), {0, 0.5, 99, 5}).setAutoStretch();
    // The first three detail labels are one unit narrower than their columns (99, 29, 24), which
    // keeps right-aligned figures off the next column.
    value(d, QStringLiteral("CENA"), field(QStringLiteral("CENA_PVN")), {100, 0.5, 29, 5})
        .setFormat(QStringLiteral("#0.000")).setAlignment(Qt::AlignRight).setShrinkToFit();
    value(d, QStringLiteral("DAUDZUMS"), field(QStringLiteral("DAUDZUMS")), {130, 0.5, 24, 5})
        .setFormat(QStringLiteral("#0.000")).setAlignment(Qt::AlignRight).setShrinkToFit();
    value(d, QStringLiteral("SUMMA"), field(QStringLiteral("SUMMA_PVN")), {155, 0.5, 35, 5})
        .setFormat(QStringLiteral("#0.000")).setAlignment(Qt::AlignRight).setShrinkToFit();
    d.addHLine(5.8, 0, w);

    // The totals are the amounts stored in the invoice header, not sums of the printed lines, so
    // rounding each line to three decimals cannot change them.
    Band& s = m_rep.summary().setHeight(20);
    s.addHLine(0, 0, w);
    text(s, QStringLiteral("Kopā"), {100, 1.5, 55, 5});
    value(s, QStringLiteral("BEZPVNSUMMA"), field(QStringLiteral("BEZPVNSUMMA")), {155, 1.5, 35, 5})
        .setFormat(QStringLiteral("#0.00")).setAlignment(Qt::AlignRight).setShrinkToFit();
    // The caption depends on the rates of the loaded lines, so it is read from the member at
    // printing; a plain text set here would stay the same for every invoice.
    value(s, QStringLiteral("PVN_CAPTION"), [this](const Context&) { return m_vatCaption; }, {100, 7, 55, 5});
    value(s, QStringLiteral("PVNSUMMA"), field(QStringLiteral("PVNSUMMA")), {155, 7, 35, 5})
        .setFormat(QStringLiteral("#0.00")).setAlignment(Qt::AlignRight).setShrinkToFit();
    text(s, QStringLiteral("SUMMA APMAKSAI (EUR)"), {100, 12.5, 55, 5}).setBold();
    value(s, QStringLiteral("KOPSUMMA"), field(QStringLiteral("KOPSUMMA")), {155, 12.5, 35, 5})
        .setFormat(QStringLiteral("#0.00")).setAlignment(Qt::AlignRight).setBold().setShrinkToFit();
    s.addHLine(19.5, 0, w);

    // Hung on the summary as a child band, with the electronic note as a child of this one in
    // turn, so the blocks follow the totals in that order.
    Band& after = s.addChild(64);
    text(after, QStringLiteral("KOPĒJĀ SUMMA EUR"), {0, 2, 38, 5});
    value(after, QStringLiteral("VARDIEM"), [this](const Context&) { return m_words; }, {col, 2, w - col, 5})
        .setBold().setItalic().setAutoStretch();
    static const QStringList captions = {QString(), QStringLiteral("PVN reģ.Nr :"), QStringLiteral("Adrese :"),
                                         QStringLiteral("Banka :"), QStringLiteral("Kods :"),
                                         QStringLiteral("Nor.konts :")};
    // The position in this list is also the index into captions and m_supplier. beforePrint fills
    // m_supplier in the same order, so a change in one place has to be made in all three.
    static const QStringList names = {QStringLiteral("ORGNOS"),  QStringLiteral("REG_NR"),
                                      QStringLiteral("ORGADR"),  QStringLiteral("BANKNOS"),
                                      QStringLiteral("BANKKODS"), QStringLiteral("BANKKONTS")};
    for (int i = 0; i < names.size(); ++i) {
        // The six lines sit 5.5 apart, from 10 to 10 + 5 * 5.5 = 37.5; the last ends at 42.5,
        // clear of the signature line at 46.
        const double yy = 10 + i * 5.5;
        if (!captions[i].isEmpty())
            text(after, captions[i], {0, yy, col, 5});
        // i is captured by value, so each label keeps its own index. value(i) gives an empty
        // string when the list is shorter, as it is until beforePrint has filled it. The first
        // line, the institution's name, has no caption and takes the full width.
        Label& v = value(after, names[i], [this, i](const Context&) { return m_supplier.value(i); },
                         {i == 0 ? 0.0 : col, yy, i == 0 ? w : w - col, 5});
        if (i == 0)
            v.setBold();
    }
    text(after, QStringLiteral("Grāmatveid(-e)________________________"), {0, 46, 100, 5}).setName(
        QStringLiteral("PARAKSTS"));
    value(after, QStringLiteral("KOMENTARS"), field(QStringLiteral("KOMENTARS")), {0, 54, w, 5})
        .setBold().setItalic().setAutoStretch().setMultiLine();

    Band& note = after.addChild(8);
    text(note, QStringLiteral("Rēķins sagatavots elektroniski un ir derīgs bez paraksta un zīmoga"), {0, 1, w, 5})
        .setName(QStringLiteral("ELEKTRONISKI"));
    // Electronic is read when the band comes up for printing, so a caller can still set it after
    // construction.
    note.setBeforePrint([this](Band&, const Context&) { return Electronic; });

    // the postal block: a long name or address shrinks (wraps at the last)
    // rather than is cut, inside the box
    Band& f = m_rep.pageFooter().setHeight(24);
    // The box is 22 high in a band of 24; the last of the four lines inside it ends at 16 + 5 =
    // 21.
    f.addRect({0, 0, 87, 22}).setStretchWithBand();
    text(f, QStringLiteral("Pasta adrese :"), {2, 1, 83, 5});
    value(f, QStringLiteral("PASTS_KLIENTS"), field(QStringLiteral("ShKlients")), {2, 6, 83, 5}).setShrinkToFit(5);
    value(f, QStringLiteral("PASTS_ZIP"), field(QStringLiteral("ZIP_NR")), {2, 11, 83, 5}).setShrinkToFit(5);
    value(f, QStringLiteral("PASTS_ADRESE"), field(QStringLiteral("ADRESE")), {2, 16, 83, 5}).setShrinkToFit(5);
}

QString TPrRekinsForm::noDataText() const
{
    return QStringLiteral("Rēķinam nav nevienas rindas !!!");
}

// Loads everything the labels read, all through the session's transaction. Returning false cancels
// the layout, which happens when the total cannot be put into words.
bool TPrRekinsForm::beforePrint()
{
    kv::db::Transaction& tr = kv::core::sessionTransaction();
    const kv::db::RowSet rows = InvoicePrintRows(tr, InvoiceIsn);
    m_rep.setRows(rows);

    // Each row carries the same header total, so the first is enough. Without rows the total
    // counts as 0, so the wording step still has an amount to work on.
    const Cents total = rows.isEmpty() ? 0 : kv::core::UnitsOf(rows.value(0, QStringLiteral("KOPSUMMA")).toDouble(), 2).value_or(0);
    const std::optional<QString> words = kv::documents::InvoiceAmountInWords(total);
    if (!words) {
        // Cleared so that wordsText() does not return the words of an invoice laid out earlier
        // with the same object.
        m_words.clear();
        kv::prompts().failure(
            QStringLiteral("Rēķina summu %1 nevar izteikt vārdiem: tā ir par lielu !!!").arg(FormatAmount(total)));
        return false;
    }
    m_words = *words;

    // One rate per line, repeats included; VatCaption reduces them to the distinct ones.
    QList<double> rates;
    for (int i = 0; i < rows.size(); ++i)
        rates << rows.value(i, QStringLiteral("NODOKLIS")).toDouble();
    m_vatCaption = VatCaption(rates);

    // Only one supplier record is used: the one with the lowest ISN in N_ISI.
    const kv::db::RowSet isi = kv::db::Query::select(
        tr, QStringLiteral("SELECT FIRST 1 ORGNOS, REG_NR, ORGADR, BANKNOS, BANKKODS, BANKKONTS FROM N_ISI ORDER BY ISN"));
    // Refilled on every layout and always ending with six entries, empty ones if N_ISI has no row,
    // so the indexes the labels use stay valid.
    m_supplier.clear();
    for (const QString& c : {QStringLiteral("ORGNOS"), QStringLiteral("REG_NR"), QStringLiteral("ORGADR"),
                             QStringLiteral("BANKNOS"), QStringLiteral("BANKKODS"), QStringLiteral("BANKKONTS")})
        m_supplier << (isi.isEmpty() ? QString() : isi.value(0, c).toString());
    return true;
}

} // namespace kv::finance
