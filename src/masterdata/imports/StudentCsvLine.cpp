#include "masterdata/imports/StudentCsvLine.h"

#include "core/Amounts.h"
#include "core/Csv.h"
#include "core/ui/ImportLines.h"

#include <QDate>
#include <optional>

namespace kv::masterdata {

namespace {

enum class Reading {
    Text,       // as read
    District,   // name of a district, resolved at import
    IntegerText,// text the integer column takes: empty is nothing, else a whole number
    Number,     // number, stored whole; a field that is not a number refuses the line
    Programme,  // programme key; anything not naming one gives the placeholder
    Dormitory,  // "Jā"/"jā" gives "1", anything else "0"
    Date,       // date; one that does not read leaves the column empty with a remark
    QuietDate,  // date; one that does not read leaves the column empty
};

struct FieldDef {
    const char* column;
    Reading reading;
    const char* label; // for messages
};

// The 30 fields in file order.
const FieldDef kFields[] = {
    {"PERS_KODS", Reading::Text, "Personas kods"},
    {"VARDS", Reading::Text, "Vārds"},
    {"UZVARDS", Reading::Text, "Uzvārds"},
    {"ISRAJONS", Reading::District, "Novads"},
    {"PILSETA", Reading::Text, "Pilsēta"},
    {"ADRESE", Reading::Text, "Adrese"},
    {"ZIP_NR", Reading::Text, "Pasta indekss"},
    {"DZIMUMS", Reading::IntegerText, "Dzimums"},
    {"TAUTIBA", Reading::Text, "Tautība"},
    {"PILSONIBA", Reading::Text, "Pilsonība"},
    {"TELEFONS", Reading::Text, "Telefons"},
    {"E_MAIL", Reading::Text, "e-mail"},
    {"DZIM_DAT", Reading::Date, "Dzimšanas datums"},
    {"IEPR_IZGLIT", Reading::IntegerText, "Iepriekšējā izglītība"},
    {"IEPR_SKOLA", Reading::Text, "Iestādes nosaukums"},
    {"IEPR_GADS", Reading::Number, "Iegūšanas gads"},
    {"STUDAPL_NR", Reading::Text, "Stud.apliec.Nr."},
    {"ISSTUDPROGR", Reading::Programme, "Studiju programma"},
    {"KURSS", Reading::Number, "Kurss"},
    {"GRUPA", Reading::Text, "Grupa"},
    {"KOPMITNE", Reading::Dormitory, "Dienesta viesnīca"},
    {"IMATRIK_NR", Reading::Text, "Imatrikulācijas Nr"},
    {"IMATRIK_DAT", Reading::QuietDate, "Imatrikulācijas datums"},
    {"STUDIJU_VEIDS", Reading::Number, "Studiju veids"},
    {"STUDIJU_FINANSEJUMS", Reading::Number, "Finansējums"},
    {"LIGUMA_NR", Reading::Text, "Līguma Nr"},
    {"LIGUMA_DAT_NO", Reading::Date, "Līguma datums"},
    {"STUDIJU_FORMA", Reading::Number, "Studiju forma"},
    {"IEPR_EKS_REZULT", Reading::Text, "Centralizēto eksāmenu rezultāti"},
    {"IEPR_VALSTS", Reading::Text, "Valsts"},
};
constexpr int kFieldCount = int(sizeof(kFields) / sizeof(kFields[0]));

std::optional<QDate> readDate(const QString& text)
{
    return kv::ui::ReadImportDate(text);
}

// A number of the file in an integer column, read by the one number reader
// (a fraction is refused, never rounded away); `emptyIs` for an empty field.
// The reason names the field by its place and name.
std::optional<QVariant> readWhole(const QString& text, const QString& field, const QVariant& emptyIs, QString* why)
{
    if (text.trimmed().isEmpty())
        return emptyIs;
    const kv::core::AmountReading r = kv::core::ReadAmount(text, kv::core::IntegerField(field, true));
    if (!r.ok()) {
        *why = r.error;
        return std::nullopt;
    }
    return QVariant(int(r.value->units));
}

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

} // namespace

const QStringList& StudentCsvColumns()
{
    static const QStringList columns = [] {
        QStringList c;
        for (const FieldDef& f : kFields)
            c << QLatin1String(f.column);
        return c;
    }();
    return columns;
}

bool IsEmptyStudentLine(const QString& line)
{
    return kv::ui::IsBlankImportLine(line);
}

StudentCsvRecord ParseStudentCsvLine(const QString& line)
{
    StudentCsvRecord r;
    // A character the database cannot hold would fail the lookups of the
    // line (personal code, district): the line is refused before them.
    // the line is split once; fields beyond the thirtieth are not read
    QStringList fields = kv::core::CsvFields(line);
    fields.resize(kFieldCount);
    r.refusal = kv::ui::UnstorableField(fields);
    for (int n = 1; n <= kFieldCount; ++n) {
        const FieldDef& f = kFields[n - 1];
        const QString column = QLatin1String(f.column);
        const QString& text = fields[n - 1];
        const QString label = QString::fromUtf8(f.label);
        switch (f.reading) {
        case Reading::Text:
            r.values.insert(column, text);
            break;
        case Reading::District:
            r.districtName = text;
            break;
        case Reading::IntegerText:
        case Reading::Number: {
            // an empty text field stays empty; an empty number is 0
            QString why;
            const QVariant emptyIs = f.reading == Reading::Number ? QVariant(0) : QVariant();
            const std::optional<QVariant> v = readWhole(text, QStringLiteral("%1. laukā (%2)").arg(n).arg(label), emptyIs, &why);
            if (v)
                r.values.insert(column, *v);
            else if (r.refusal.isEmpty())
                r.refusal = why;
            break;
        }
        case Reading::Programme: {
            QString why;
            const std::optional<QVariant> v = readWhole(text, label, QVariant(0), &why);
            r.programmeCode = v ? QString::number(v->toInt()) : QString();
            break;
        }
        case Reading::Dormitory:
            r.values.insert(column, text == QStringLiteral("Jā") || text == QStringLiteral("jā") ? QStringLiteral("1")
                                                                                                   : QStringLiteral("0"));
            break;
        case Reading::Date:
        case Reading::QuietDate: {
            const std::optional<QDate> d = readDate(text);
            r.values.insert(column, d ? QVariant(*d) : QVariant());
            if (!d && f.reading == Reading::Date)
                r.warnings << QStringLiteral("Nav korekts %1 !!! %2 nav derīgs datums").arg(label, quoted(text));
            break;
        }
        }
    }
    if (r.refusal.isEmpty() && r.values.value(QStringLiteral("VARDS")).toString().trimmed().isEmpty()
        && r.values.value(QStringLiteral("UZVARDS")).toString().trimmed().isEmpty())
        r.refusal = QStringLiteral("rindā nav ne vārda, ne uzvārda (rinda nav nolasāma)");
    return r;
}
} // namespace kv::masterdata
