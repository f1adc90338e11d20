#include "finance/InvoiceTemplates.h"

#include "finance/Ledger.h"
#include "platform/db/Query.h"

#include <QVariantMap>

namespace kv::finance {

using kv::db::Query;

namespace {

QVariant dateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }
QString monthColumn(int m) { return QStringLiteral("MENESIS_%1").arg(m + 1); }

} // namespace

InvoiceTemplate ReadTemplate(kv::db::Transaction& tr, int isn)
{
    InvoiceTemplate t;
    if (isn <= 0)
        return t;
    QStringList months;
    for (int m = 0; m < 12; ++m)
        months << monthColumn(m);
    Query q(tr, QStringLiteral("SELECT ISN, ISSTUDENTS, ISPRECE, DAT_NO, DAT_LIDZ, SUMMA, STUD_GRAMATV, %1 "
                               "FROM O_AUTOREKINI WHERE ISN=:I")
                    .arg(months.join(QStringLiteral(", "))));
    q.bind(QStringLiteral("I"), isn);
    q.exec();
    if (!q.next())
        return t;
    t.isn = q.value(0).toInt();
    t.student = q.value(1).toInt();
    t.prece = q.value(2).toInt();
    t.datNo = q.value(3).toDate();
    t.datLidz = q.value(4).toDate();
    t.summa = DecimalOf(q, QStringLiteral("SUMMA"), kPriceScale);
    t.kind = NormalKind(q.value(6).toInt());
    for (int m = 0; m < 12; ++m)
        t.months[m] = q.value(7 + m).toInt() == 1;
    return t;
}

InvoiceTemplate PrepareTemplate(kv::db::Transaction& tr, int templateKey, int student)
{
    if (templateKey > 0)
        return ReadTemplate(tr, templateKey);
    InvoiceTemplate t;
    if (templateKey < 0)
        t = ReadTemplate(tr, -templateKey);
    t.isn = 0;
    t.student = student;
    return t;
}

QString CheckTemplate(const InvoiceTemplate& t, TemplateField* field)
{
    auto refuse = [&](TemplateField f, const char* text) {
        if (field)
            *field = f;
        return QString::fromUtf8(text);
    };
    if (t.prece <= 0)
        return refuse(TemplateField::Item, "Nav ievadīta prece !!!");
    if (t.datNo.isValid() && t.datLidz.isValid() && t.datNo >= t.datLidz)
        return refuse(TemplateField::DateFrom, "Datumam \"No\" jābūt pirms datuma \"Līdz\" !!!");
    if (t.summa.units <= 0)
        return refuse(TemplateField::Amount, "Summai jābūt lielākai par 0 !!!");
    if (field)
        *field = TemplateField::None;
    return {};
}

QString TemplateAmountText(const InvoiceTemplate& t)
{
    return kv::core::FixedText(t.summa, 2, kv::core::WorkstationDecimalPoint());
}

QString TakeTemplateAmount(InvoiceTemplate& t, const QString& typed)
{
    if (typed.trimmed() == TemplateAmountText(t) && t.summa.units != 0)
        return {};
    // nothing typed: the template's own checks say what is missing, in their order
    if (typed.trimmed().isEmpty()) {
        t.summa = Decimal{0, kPriceScale};
        return {};
    }
    const kv::core::AmountReading r = kv::core::ReadAmount(typed, kv::core::MoneyField(QStringLiteral("Summa")));
    if (!r.ok())
        return r.error;
    t.summa = kv::core::AtScale(*r.value, kPriceScale);
    return {};
}

int SaveTemplate(kv::db::Transaction& tr, const InvoiceTemplate& before, const InvoiceTemplate& after)
{
    QVariantMap values{{QStringLiteral("ISSTUDENTS"), after.student},
                       {QStringLiteral("ISPRECE"), after.prece},
                       {QStringLiteral("DAT_NO"), dateOrNull(after.datNo)},
                       {QStringLiteral("DAT_LIDZ"), dateOrNull(after.datLidz)},
                       {QStringLiteral("SUMMA"), Exact(after.summa)},
                       {QStringLiteral("STUD_GRAMATV"), after.kind}};
    for (int m = 0; m < 12; ++m)
        values.insert(monthColumn(m), after.months[m] ? 1 : 0);
    if (after.isn == 0) {
        values.insert(QStringLiteral("DEL_FLAG"), 0);
        QStringList params;
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            params << QLatin1Char(':') + it.key();
        return Query::insertReturningIsn(tr,
                                         QStringLiteral("INSERT INTO O_AUTOREKINI (%1) VALUES (%2) RETURNING ISN")
                                             .arg(values.keys().join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                                         values);
    }
    QVariantMap old{{QStringLiteral("ISSTUDENTS"), before.student},
                    {QStringLiteral("ISPRECE"), before.prece},
                    {QStringLiteral("DAT_NO"), dateOrNull(before.datNo)},
                    {QStringLiteral("DAT_LIDZ"), dateOrNull(before.datLidz)},
                    {QStringLiteral("SUMMA"), Exact(before.summa)},
                    {QStringLiteral("STUD_GRAMATV"), before.kind}};
    for (int m = 0; m < 12; ++m)
        old.insert(monthColumn(m), before.months[m] ? 1 : 0);
    QStringList sets;
    QVariantMap params{{QStringLiteral("ISN"), after.isn}};
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        if (it.key() == QLatin1String("SUMMA") ? after.summa != before.summa : it.value() != old.value(it.key())) {
            sets << QStringLiteral("%1 = :%1").arg(it.key());
            params.insert(it.key(), it.value());
        }
    if (!sets.isEmpty())
        Query::execute(tr, QStringLiteral("UPDATE O_AUTOREKINI SET %1 WHERE ISN = :ISN").arg(sets.join(QStringLiteral(", "))),
                       params);
    return after.isn;
}

} // namespace kv::finance
