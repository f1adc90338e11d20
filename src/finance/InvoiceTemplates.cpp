/*
 * Carries automatic-invoice templates between a row of O_AUTOREKINI, an InvoiceTemplate and the
 * Record the editor works on. ReadTemplate and PrepareTemplate fetch the state an edit starts
 * from, and TemplateSpec supplies the start values and the checks. SaveTemplate runs the same spec
 * on two InvoiceTemplates, so a template saved from code goes by the rules of the editor.
 * TemplateRecord and TemplateOf have to stay mirror images, since a column known to one of them
 * alone would be lost on the way.
 */
#include "finance/InvoiceTemplates.h"

#include "finance/FinanceTables.h"
#include "finance/Ledger.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"

#include <QVariantMap>

namespace kv::finance {

using kv::db::Query;

namespace {

QVariant dateOrNull(const QDate& d) { return d.isValid() ? QVariant(d) : QVariant(); }
// Months count from 0 in the code and from 1 in the table: m = 0 is MENESIS_1, m = 11 is
// MENESIS_12.
QString monthColumn(int m) { return QStringLiteral("MENESIS_%1").arg(m + 1); }

} // namespace

// A key of 0 or below, or one without a row, gives the default template; its isn of 0 is how "not
// found" shows. DEL_FLAG is not looked at, so a template marked as deleted is read as well.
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
    // The months follow the seven fixed columns of the SELECT, so MENESIS_1 is value 7 and
    // MENESIS_12 value 18; a column added before them moves this start.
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
    // With the key cleared the copy is saved as a new row and leaves its source alone. The student
    // is replaced too, as the source may belong to another one.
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
    // Equal dates are refused as well. A missing date leaves that end of the period open and
    // passes.
    if (t.datNo.isValid() && t.datLidz.isValid() && t.datNo >= t.datLidz)
        return refuse(TemplateField::DateFrom, "Datumam \"No\" jābūt pirms datuma \"Līdz\" !!!");
    if (t.summa.units <= 0)
        return refuse(TemplateField::Amount, "Summai jābūt lielākai par 0 !!!");
    if (field)
        *field = TemplateField::None;
    return {};
}

kv::core::Record TemplateRecord(const InvoiceTemplate& t)
{
    kv::core::RecordStore store(tables::O_AUTOREKINI());
    kv::core::Record r = store.blank();
    // In the struct 0 means "none"; the row gets a null there, not a reference to key 0.
    r[QStringLiteral("ISN")] = t.isn > 0 ? QVariant(t.isn) : QVariant();
    r[QStringLiteral("ISSTUDENTS")] = t.student > 0 ? QVariant(t.student) : QVariant();
    r[QStringLiteral("ISPRECE")] = t.prece > 0 ? QVariant(t.prece) : QVariant();
    r[QStringLiteral("DAT_NO")] = dateOrNull(t.datNo);
    r[QStringLiteral("DAT_LIDZ")] = dateOrNull(t.datLidz);
    r[QStringLiteral("SUMMA")] = Exact(t.summa);
    r[QStringLiteral("STUD_GRAMATV")] = t.kind;
    for (int m = 0; m < 12; ++m)
        r[monthColumn(m)] = t.months[m] ? 1 : 0;
    return r;
}

InvoiceTemplate TemplateOf(const kv::core::Record& r)
{
    InvoiceTemplate t;
    t.isn = r.value(QStringLiteral("ISN")).toInt();
    t.student = r.value(QStringLiteral("ISSTUDENTS")).toInt();
    t.prece = r.value(QStringLiteral("ISPRECE")).toInt();
    t.datNo = r.value(QStringLiteral("DAT_NO")).toDate();
    t.datLidz = r.value(QStringLiteral("DAT_LIDZ")).toDate();
    t.summa = DecimalOfValue(r.value(QStringLiteral("SUMMA")), kPriceScale);
    t.kind = NormalKind(r.value(QStringLiteral("STUD_GRAMATV")).toInt());
    for (int m = 0; m < 12; ++m)
        t.months[m] = r.value(monthColumn(m)).toInt() == 1;
    return t;
}

kv::ui::EditorSpec TemplateSpec(std::function<int()> student)
{
    kv::ui::EditorSpec s{&tables::O_AUTOREKINI()};
    // a new template: the card's student, live, a student invoice, no month yet
    s.startValues = [student](kv::core::Record& r) {
        r[QStringLiteral("ISSTUDENTS")] = student ? student() : 0;
        r[QStringLiteral("DEL_FLAG")] = 0;
        r[QStringLiteral("STUD_GRAMATV")] = StudentDocs;
        for (int m = 0; m < 12; ++m)
            r[monthColumn(m)] = 0;
    };
    s.checks = kv::ui::OrderedChecks({QStringLiteral("ISPRECE"), QStringLiteral("DAT_NO"), QStringLiteral("SUMMA")},
                                     [](const kv::core::Record& r) {
                                         // SUMMA is also the column named when the checks pass; it
                                         // does not matter then, because the empty text is what
                                         // marks a pass.
                                         TemplateField f = TemplateField::None;
                                         const QString why = CheckTemplate(TemplateOf(r), &f);
                                         const char* column = f == TemplateField::Item ? "ISPRECE"
                                             : f == TemplateField::DateFrom           ? "DAT_NO"
                                                                                      : "SUMMA";
                                         return kv::ui::Refusal{why, QString::fromLatin1(column)};
                                     });
    s.log = false; // templates keep no operation-log rows
    return s;
}

int SaveTemplate(kv::db::Transaction& tr, const InvoiceTemplate& before, const InvoiceTemplate& after)
{
    kv::ui::RecordEditing e(TemplateSpec([&] { return after.student; }));
    if (before.isn == 0)
        e.open(0);
    else
        e.openRead(TemplateRecord(before));
    // The key is not the caller's to change, and InvoiceTemplate has no DEL_FLAG, so copying that
    // column would put a blank record's value over the one being edited.
    const kv::core::Record given = TemplateRecord(after);
    for (auto it = given.cbegin(); it != given.cend(); ++it)
        if (it.key() != QLatin1String("ISN") && it.key() != QLatin1String("DEL_FLAG"))
            e.record()[it.key()] = it.value();
    const kv::ui::SaveResult r = e.saveIn(tr);
    // The text meant for the user goes first; the technical error is used only when there is none.
    if (!r.ok)
        throw kv::db::DbError(!r.message.isEmpty() ? r.message : r.error);
    return r.key;
}

} // namespace kv::finance
