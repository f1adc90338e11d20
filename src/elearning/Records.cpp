/*
 * Describes three tables and runs the saves, soft deletes and list statements over them. The
 * editor specs wrap the same Check functions that can be called directly, so a rule is written
 * once. A save or delete changes the row first and then logs it in the caller's transaction,
 * because the log's date is read back from the database. Deleted rows stay in the table with
 * DZESTS = 1, and the list statement filters through LiveSql.
 */
#include "elearning/Records.h"

#include "core/LiveRows.h"
#include "core/MyProcAccess.h"
#include "core/OperationLog.h"
#include "core/Session.h"
#include "platform/clock/Clock.h"
#include "platform/db/Query.h"
#include "platform/settings/Settings.h"

#include <QFileInfo>

using kv::core::ColumnDef;
using kv::core::Record;
using kv::core::TableDef;
using kv::db::Query;

namespace kv::elearning {

namespace tables {

const TableDef& Materials()
{
    // Built on the first call and kept until the program ends, so the pointers and references the
    // editor specs hold to it stay valid.
    static const TableDef t = kv::core::DescribeTable(QStringLiteral("O_MATERIALS"),
        {{QStringLiteral("ISTEMA")}, {QStringLiteral("NUMURS"), 30}, {QStringLiteral("DATUMS")},
         {QStringLiteral("GNOS"), 200}, {QStringLiteral("TEKSTS")}, {QStringLiteral("ATTACH_FILE")},
         {QStringLiteral("DZESTS")}});
    return t;
}

const TableDef& Tests()
{
    static const TableDef t = kv::core::DescribeTable(QStringLiteral("O_TEST_HD"),
        {{QStringLiteral("ISTEMA")}, {QStringLiteral("NUMURS"), 30}, {QStringLiteral("DATUMS")},
         {QStringLiteral("GNOS"), 250}, {QStringLiteral("DZESTS")}});
    return t;
}

const TableDef& Questions()
{
    // There is no DATUMS here: a question takes its log date from its test through ISTESTS_HD, see
    // logDate.
    static const TableDef t = kv::core::DescribeTable(QStringLiteral("O_TEST_DT"),
        {{QStringLiteral("ISTESTS_HD")}, {QStringLiteral("JAUTAJUMS"), 250}, {QStringLiteral("ATBILDES")},
         {QStringLiteral("PAREIZAATBILDE")}, {QStringLiteral("DZESTS")}});
    return t;
}

} // namespace tables

QString JoinAttachments(const QStringList& paths)
{
    // The last path gets its bar too: "a.pdf", "", "b.pdf" becomes "a.pdf|b.pdf|". A bar inside a
    // path would split it in two when read back.
    QString out;
    for (const QString& p : paths)
        if (!p.isEmpty())
            out += p + u'|';
    return out;
}

QStringList SplitAttachments(const QString& stored)
{
    QStringList out;
    // The closing bar yields an empty last piece, which is dropped with the blank ones. A kept
    // piece retains its outer spaces, so the path comes back as stored.
    for (const QString& piece : stored.split(u'|'))
        if (!piece.trimmed().isEmpty())
            out << piece;
    return out;
}

QString LocalAttachmentPath(const QString& stored)
{
    const auto settings = kv::settings::kolvara();
    if (!settings)
        return stored;
    const QString from = settings->value(QStringLiteral("Materiali/CelsNo")).toString();
    const QString to = settings->value(QStringLiteral("Materiali/CelsUz")).toString();
    // An empty prefix would match any path, so it is tested first and means no mapping.
    if (from.isEmpty() || !stored.startsWith(from, Qt::CaseInsensitive))
        return stored;
    // Cuts by the prefix's length, as the match ignores case. With CelsUz "/mnt/mat/",
    // "\\serveris\materiali\a\b.pdf" becomes "/mnt/mat/a/b.pdf". Nothing is put between the two
    // parts, so both settings must end with a separator, or neither.
    QString rest = stored.mid(from.size());
    rest.replace(u'\\', u'/');
    return to + rest;
}

QString AttachmentRefusal(const QString& localPath)
{
    static const QStringList documents = {
        QStringLiteral("pdf"), QStringLiteral("doc"), QStringLiteral("docx"), QStringLiteral("odt"),
        QStringLiteral("rtf"), QStringLiteral("txt"), QStringLiteral("ppt"), QStringLiteral("pptx"),
        QStringLiteral("odp"), QStringLiteral("xls"), QStringLiteral("xlsx"), QStringLiteral("ods"),
        QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("gif"),
    };
    const QFileInfo info(localPath);
    // suffix() is the part after the last dot, so "plan.pdf.exe" counts as "exe" and is refused,
    // as is a name with no dot.
    if (!documents.contains(info.suffix().toLower()))
        return QStringLiteral("Šāda veida failus neatver (atver tikai dokumentus un attēlus) !!!");
    if (!info.exists() || !info.isFile())
        return QStringLiteral("Fails nav atrasts :\n") + localPath;
    return {};
}

QStringList SplitOptions(const QString& stored)
{
    QString text = stored;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(u'\n');
    // Only one empty last line is dropped: "A\r\nB\r\n" gives 2 options, while "A\n\nB" keeps 3,
    // so the numbers after a blank line don't shift. Empty stored text splits into one empty line
    // and ends as no options.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

namespace {

QString text(const Record& r, const char* column)
{
    return r.value(QString::fromLatin1(column)).toString();
}

Refusal checkHeader(const Record& values, const QString& noTitle)
{
    // A missing or non-numeric topic converts to 0 and is refused here.
    if (values.value(QStringLiteral("ISTEMA")).toInt() < 1)
        return {QStringLiteral("Nav izvēlēta mācību tēma !!!"), QStringLiteral("ISTEMA")};
    if (text(values, "GNOS").trimmed().isEmpty())
        return {noTitle, QStringLiteral("GNOS")};
    return {};
}

bool isQuestionTable(const TableDef& table) { return table.name == QLatin1String("O_TEST_DT"); }

// The log's date: the row's own DATUMS, or for a question its test's.
QDateTime logDate(kv::db::Transaction& tr, const TableDef& table, int key)
{
    // No live-row condition: a delete logs when DZESTS is already 1 and must still find its date.
    const QString sql = isQuestionTable(table)
        ? QStringLiteral("SELECT h.DATUMS FROM O_TEST_DT d JOIN O_TEST_HD h ON h.ISN = d.ISTESTS_HD WHERE d.ISN = :K")
        : QStringLiteral("SELECT DATUMS FROM %1 WHERE ISN = :K").arg(table.name);
    const QVariant v = Query::scalar(tr, sql, {{QStringLiteral("K"), key}});
    return v.typeId() == QMetaType::QDate ? QDateTime(v.toDate(), QTime(0, 0)) : v.toDateTime();
}

// A check of the editors for each field a refusal can name, with the
// refusal's own message: the rules stay in one function.
QList<kv::ui::FieldCheck> checksOf(Refusal (*check)(const Record&), const QStringList& fields)
{
    // Each entry reruns the whole check and answers only for its own field. As the check stops at
    // its first refusal, at most one entry fires: with topic and title both missing only ISTEMA
    // does, and GNOS follows once a topic is chosen.
    QList<kv::ui::FieldCheck> out;
    for (const QString& field : fields)
        out.append({field, {}, [check, field](const Record& r) { return check(r).field == field; },
                    [check](const Record& r) { return check(r).message; }});
    return out;
}

kv::ui::EditorSpec headerSpec(const TableDef& table, Refusal (*check)(const Record&), bool dayOnly)
{
    kv::ui::EditorSpec s{&table};
    s.checks = checksOf(check, {QStringLiteral("ISTEMA"), QStringLiteral("GNOS")});
    // the date box left empty (the table needs a date)
    s.checks.append({QStringLiteral("DATUMS"), QStringLiteral("Nav ievadīts datums !!!"),
                     [](const Record& r) { return kv::ui::IsEmptyValue(r.value(QStringLiteral("DATUMS"))); }});
    s.startValues = [dayOnly](Record& r) {
        r[QStringLiteral("DATUMS")] = dayOnly ? QVariant(kv::clock::today()) : QVariant(kv::clock::now());
        r[QStringLiteral("DZESTS")] = 0;
    };
    // The table is captured by reference, which holds only because the callers pass the static
    // descriptions.
    s.writeLog = [&table](kv::db::Transaction& tr, const Record&, int key, bool inserted) {
        WriteElearningLog(tr, table, inserted ? QStringLiteral("J") : QStringLiteral("L"), key);
    };
    return s;
}

} // namespace

void WriteElearningLog(kv::db::Transaction& tr, const TableDef& table, const QString& code, int key)
{
    const QDateTime date = logDate(tr, table, key);
    kv::core::WriteOperationLog(tr, code, date.date().toString(QStringLiteral("dd.MM.yyyy")), table.name, date, key);
}

kv::ui::EditorSpec MaterialEditorSpec()
{
    return headerSpec(tables::Materials(), &CheckMaterial, true);
}

kv::ui::EditorSpec TestEditorSpec()
{
    return headerSpec(tables::Tests(), &CheckTest, false);
}

kv::ui::EditorSpec QuestionEditorSpec(std::function<int()> testOf)
{
    kv::ui::EditorSpec s{&tables::Questions()};
    s.checks = checksOf(&CheckQuestion, {QStringLiteral("JAUTAJUMS"), QStringLiteral("PAREIZAATBILDE"),
                                         QStringLiteral("ATBILDES")});
    s.startValues = [testOf = std::move(testOf)](Record& r) {
        // Asked when the starting values are filled in, not when the spec is made, so the opener
        // may set the test after building the editor.
        r[QStringLiteral("ISTESTS_HD")] = testOf ? testOf() : 0;
        r[QStringLiteral("DZESTS")] = 0;
    };
    s.writeLog = [](kv::db::Transaction& tr, const Record&, int key, bool inserted) {
        WriteElearningLog(tr, tables::Questions(), inserted ? QStringLiteral("J") : QStringLiteral("L"), key);
    };
    return s;
}

Refusal CheckMaterial(const Record& values)
{
    return checkHeader(values, QStringLiteral("Nav ievadīts materiāla nosaukums !!!"));
}

Refusal CheckTest(const Record& values)
{
    return checkHeader(values, QStringLiteral("Nav ievadīts testa nosaukums !!!"));
}

Refusal CheckQuestion(const Record& values)
{
    if (text(values, "JAUTAJUMS").trimmed().isEmpty())
        return {QStringLiteral("Nav ievadīts jautājums !!!"), QStringLiteral("JAUTAJUMS")};
    const int correct = values.value(QStringLiteral("PAREIZAATBILDE")).toInt();
    // An empty value also converts to 0, so 0 gets the missing-number message; a negative number
    // goes on to the later checks.
    if (correct == 0)
        return {QStringLiteral("Nav ievadīta pareizās atbilds numurs !!!"), QStringLiteral("PAREIZAATBILDE")};
    // Three lines accept the numbers 1 to 3; 4 is refused with 3 named as the limit.
    const QStringList options = SplitOptions(text(values, "ATBILDES"));
    if (options.isEmpty())
        return {QStringLiteral("Nav ievadīti atbilžu varianti !!!"), QStringLiteral("ATBILDES")};
    // a number naming no option would make every answer wrong
    if (correct < 1 || correct > options.size())
        return {QStringLiteral("Pareizās atbildes numuram jābūt no 1 līdz %1 (atbilžu variantu skaits) !!!")
                    .arg(options.size()),
                QStringLiteral("PAREIZAATBILDE")};
    return {};
}

int SaveElearningRow(kv::db::Transaction& tr, const TableDef& table, int key, const Record& changed)
{
    const kv::core::RecordStore store(table);
    const int user = kv::core::MainFormDati().UserIsn;
    const QDateTime now = kv::clock::now();
    Record values;
    // Keys that are not columns of the table are dropped without a message, and ISN is left out so
    // a save can't change a row's key.
    for (auto it = changed.cbegin(); it != changed.cend(); ++it)
        if (table.has(it.key()) && it.key() != QLatin1String("ISN"))
            values.insert(it.key(), it.value());
    // Set after the copy, so the stamps replace any that came in with the changes.
    values.insert(QStringLiteral("ISUSER_EDIT"), user);
    values.insert(QStringLiteral("IEVDAT_EDIT"), now);
    QString code;
    if (key <= 0) {
        // The given values go over the blank row, then the stamps and DZESTS over those, so a new
        // row starts live whatever the caller passed.
        Record row = store.blank();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            row.insert(it.key(), it.value());
        row.insert(QStringLiteral("ISUSER_NEW"), user);
        row.insert(QStringLiteral("IEVDAT_NEW"), now);
        row.insert(QStringLiteral("DZESTS"), 0);
        key = store.insert(tr, row);
        code = QStringLiteral("J");
    } else {
        store.updateColumns(tr, key, values);
        code = QStringLiteral("L");
    }
    WriteElearningLog(tr, table, code, key);
    return key;
}

bool DeleteElearningRow(kv::db::Transaction& tr, const TableDef& table, int key)
{
    if (key <= 0)
        return false;
    // a row another workstation deleted meanwhile is gone: no second log row
    const qint64 n = Query::execute(tr,
        QStringLiteral("UPDATE %1 SET DZESTS = 1 WHERE ISN = :K AND %2").arg(table.name, kv::core::LiveSql()),
        {{QStringLiteral("K"), key}});
    if (n == 0)
        return false;
    WriteElearningLog(tr, table, QStringLiteral("D"), key);
    return true;
}

QString SortExpression(const TableDef& table, const QString& field)
{
    if (field == QLatin1String("DATUMS"))
        return table.name + QStringLiteral(".DATUMS");
    if (field == QLatin1String("NUMURS"))
        return table.name + QStringLiteral(".NUMURS");
    if (field == QLatin1String("PRIEKSMETS"))
        return QStringLiteral("N_STUDKURSS.GNOS");
    if (field == QLatin1String("TEMA"))
        return QStringLiteral("N_TEMA.GNOS");
    return table.name + QStringLiteral(".GNOS");
}

bool IsKnownSort(const TableDef& table, const QString& sort)
{
    // The sort goes into the statement as SQL text, since a column can't be bound as a parameter,
    // so it must equal an expression built for this same table. "O_TEST_HD.DATUMS" passes for
    // tests and fails for materials, which then get the default order.
    for (const char* f : {"DATUMS", "NUMURS", "PRIEKSMETS", "TEMA", "GNOS"})
        if (sort == SortExpression(table, QString::fromLatin1(f)))
            return true;
    return false;
}

QString HeaderListSql(const TableDef& table, const ListFilter& filter, const QString& sort, const QString& access,
                      QVariantMap& params)
{
    const QString& t = table.name; // from the fixed table descriptions only
    QString sql = QStringLiteral("SELECT %1.*, N_STUDKURSS.GNOS AS PRIEKSMETS, N_TEMA.GNOS AS TEMA, "
                                 "N_TEMA.ISSTUDKURSS AS ISSTUDKURSS FROM %1 "
                                 "JOIN N_TEMA ON %1.ISTEMA = N_TEMA.ISN "
                                 "JOIN N_STUDKURSS ON N_TEMA.ISSTUDKURSS = N_STUDKURSS.ISN "
                                 "WHERE %2 AND %1.DATUMS >= :DAT_NO AND %1.DATUMS < :DAT_LIDZ")
                      .arg(t, kv::core::LiveSql(t));
    params.insert(QStringLiteral("DAT_NO"), QDateTime(filter.from, QTime(0, 0)));
    // Midnight after the last day, compared with <, so rows stamped at any hour of that day are
    // included.
    params.insert(QStringLiteral("DAT_LIDZ"), QDateTime(filter.to.addDays(1), QTime(0, 0)));
    if (!filter.number.isEmpty()) {
        sql += QStringLiteral(" AND %1.NUMURS = :NUMURS").arg(t);
        params.insert(QStringLiteral("NUMURS"), filter.number);
    }
    if (filter.author > 1) {
        sql += QStringLiteral(" AND %1.ISUSER_NEW = :AUTHOR").arg(t);
        params.insert(QStringLiteral("AUTHOR"), filter.author);
    }
    if (filter.course > 1) {
        sql += QStringLiteral(" AND %1.ISTEMA IN (SELECT ISN FROM N_TEMA WHERE ISSTUDKURSS = :COURSE)").arg(t);
        params.insert(QStringLiteral("COURSE"), filter.course);
    }
    if (filter.topic > 1) {
        sql += QStringLiteral(" AND %1.ISTEMA = :TOPIC").arg(t);
        params.insert(QStringLiteral("TOPIC"), filter.topic);
    }
    sql += kv::core::AccessCondition(access, t + QStringLiteral(".ISN"));
    // ISN comes last in either order, so rows with equal dates or titles keep a fixed order
    // between runs.
    sql += QStringLiteral(" ORDER BY ")
        + (IsKnownSort(table, sort) ? sort + QStringLiteral(", ") + t + QStringLiteral(".ISN")
                                    : t + QStringLiteral(".DATUMS, N_STUDKURSS.GNOS COLLATE WIN1257_LV, ") + t
                                        + QStringLiteral(".ISN"));
    return sql;
}

} // namespace kv::elearning
