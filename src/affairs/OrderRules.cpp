/*
 * Decides what an order's signing date and its kind's flags mean, without keeping any state. A
 * kind's row is read as "T" marks and turned into OrderKindFlags, and from these follow the fields
 * to show, their proposed values and the checks made on saving. The signed test exists once as
 * code and once as a pair of SQL conditions, and these must agree on the same threshold. Apart
 * from the reading of the kind row, the functions work on the values they are given.
 */
#include "affairs/OrderRules.h"

#include "core/MyProcDates.h"
#include "core/RecordStore.h"

namespace kv::affairs {

using kv::db::Query;

QDate SignedOrderThreshold()
{
    return QDate(1900, 1, 1);
}

// A NULL signing date converts to an invalid QDate and counts as unsigned. The threshold day
// itself is included: 31.12.1899 is unsigned, 01.01.1900 is signed.
bool IsOrderSigned(const QVariant& signingDate)
{
    const QDate d = signingDate.toDate();
    return d.isValid() && d >= SignedOrderThreshold();
}

QString SignedOrderCondition()
{
    return QStringLiteral("O_PAVELE_HD.DATUMS_PARAKSTS >= :SIGNED_FROM");
}

// The NULL test is needed because a comparison with NULL is never true, so such orders would be in
// neither half of the filter. The brackets keep the OR together when the text is added after an
// AND.
QString UnsignedOrderCondition()
{
    return QStringLiteral("(O_PAVELE_HD.DATUMS_PARAKSTS IS NULL OR O_PAVELE_HD.DATUMS_PARAKSTS < :SIGNED_FROM)");
}

// This limit is later than that of IsOrderSigned: an order dated 05.01.1900 is locked as signed
// but still prints as a draft, and 10.01.1900 is the first day that prints as signed.
bool PrintsAsSignedOrder(const QVariant& signingDate)
{
    const QDate d = signingDate.toDate();
    return d.isValid() && d > QDate(1900, 1, 9);
}

// These names are joined into the SELECT lists of several statements, so each must be a real
// column of N_PAVELES. fromValues spells the names out again, so a new flag has to be added in
// both places.
const QStringList& OrderKindFlagColumns()
{
    static const QStringList columns = {
        QStringLiteral("IMATRIKULACIJA"),  QStringLiteral("EXMATRIKULACIJA"), QStringLiteral("MAINA_DATUMS"),
        QStringLiteral("MAINA_UZVARDS"),   QStringLiteral("MAINA_PROGR"),     QStringLiteral("MAINA_KURSS"),
        QStringLiteral("MAINA_GRUPA"),     QStringLiteral("MAINA_SEMESTRIS"), QStringLiteral("MAINA_MAC_GADS"),
        QStringLiteral("MAINA_DIPL_TEMA"), QStringLiteral("MAINA_DIPL_VAD"),  QStringLiteral("MAINA_DIPL_RECENZ"),
        QStringLiteral("AKADEMATVALIN_UZ"), QStringLiteral("AKADEMATVALIN_NO"), QStringLiteral("VALSTSFINANSEJUMS"),
    };
    return columns;
}

OrderKindFlags OrderKindFlags::fromValues(const QVariantMap& row)
{
    // A column that is absent or NULL gives an empty text and so a flag that is off; a header
    // whose kind is missing therefore reads as having no flags.
    const auto on = [&row](const char* column) {
        return row.value(QString::fromLatin1(column)).toString() == QLatin1String("T");
    };
    OrderKindFlags f;
    f.imatrikulacija = on("IMATRIKULACIJA");
    f.exmatrikulacija = on("EXMATRIKULACIJA");
    f.mainaDatums = on("MAINA_DATUMS");
    f.mainaUzvards = on("MAINA_UZVARDS");
    f.mainaProgr = on("MAINA_PROGR");
    f.mainaKurss = on("MAINA_KURSS");
    f.mainaGrupa = on("MAINA_GRUPA");
    f.mainaSemestris = on("MAINA_SEMESTRIS");
    f.mainaMacGads = on("MAINA_MAC_GADS");
    f.mainaDiplTema = on("MAINA_DIPL_TEMA");
    f.mainaDiplVad = on("MAINA_DIPL_VAD");
    f.mainaDiplRecenz = on("MAINA_DIPL_RECENZ");
    f.akadAtvUz = on("AKADEMATVALIN_UZ");
    f.akadAtvNo = on("AKADEMATVALIN_NO");
    f.valstsFinans = on("VALSTSFINANSEJUMS");
    return f;
}

QVariantMap ReadOrderKindRow(kv::db::Transaction& tr, int kindIsn)
{
    return kv::core::RowRecord(Query::select(tr,
        QStringLiteral("SELECT %1 FROM N_PAVELES WHERE ISN = :ISN").arg(OrderKindFlagColumns().join(QStringLiteral(", "))),
        {{QStringLiteral("ISN"), kindIsn}}));
}

// Period depends on mainaDatums alone. The flags akadAtvUz, akadAtvNo and valstsFinans bring no
// field of their own.
QList<KindField> ShownKindFields(const OrderKindFlags& f)
{
    QList<KindField> shown;
    if (f.imatrikulacija)
        shown << KindField::ImatrikDat;
    if (f.mainaDatums)
        shown << KindField::Period;
    if (f.mainaUzvards)
        shown << KindField::Surname;
    if (f.mainaProgr)
        shown << KindField::Programme;
    if (f.mainaKurss)
        shown << KindField::Course;
    if (f.mainaGrupa)
        shown << KindField::Group;
    if (f.mainaDiplTema)
        shown << KindField::Topic;
    if (f.mainaDiplRecenz)
        shown << KindField::Reviewer;
    if (f.exmatrikulacija)
        shown << KindField::ExmatReason;
    if (f.mainaSemestris)
        shown << KindField::Semester;
    if (f.mainaMacGads)
        shown << KindField::StudyYear;
    if (f.mainaDiplVad)
        shown << KindField::Supervisor;
    return shown;
}

QVariantMap KindFieldDefaults(const OrderKindFlags& flags, const QDate& orderDate, const QDate& today)
{
    QVariantMap v;
    if (flags.imatrikulacija)
        v.insert(QStringLiteral("IMATRIK_DAT"), orderDate);
    if (flags.mainaDatums) {
        // With today 14.03.2024 the period starts on 15.03.2024 and ends on 14.03.2025, since one
        // day is taken off the same day a year later.
        const QDate from = today.addDays(1);
        v.insert(QStringLiteral("DAT_NO"), from);
        v.insert(QStringLiteral("DAT_LIDZ"), kv::core::AddMonthsKeepDay(12, from).addDays(-1));
    }
    return v;
}

bool IsBlankValue(const QVariant& v)
{
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}

// These checks ask for less than MissingSigningTargets does: an order without its semester or
// reviewer can be saved, but not signed. A column returned here must also be in the list that
// OrderHeaderSpec loops over, or no control reports the failure.
std::optional<OrderCheckFailure> CheckOrderHeader(const QVariantMap& h, const OrderKindFlags& f)
{
    const auto value = [&h](const char* column) { return h.value(QString::fromLatin1(column)); };
    if (IsBlankValue(value("NUMURS")))
        return OrderCheckFailure{QStringLiteral("Nav aizpildīts rīkojuma numurs !!!"), QStringLiteral("NUMURS")};
    if (!value("DATUMS").toDate().isValid())
        return OrderCheckFailure{QStringLiteral("Nav aizpildīts rīkojuma datums !!!"), QStringLiteral("DATUMS")};
    if (f.mainaUzvards && IsBlankValue(value("UZVARDS_NEW")))
        return OrderCheckFailure{QStringLiteral("Nav aizpildīts jaunais uzvārds !!!"), QStringLiteral("UZVARDS_NEW")};
    // A missing key converts to 0 and key 1 is the placeholder, so a real choice starts at 2.
    if (f.mainaProgr && value("ISSTUDPROGR_UZ").toInt() <= 1)
        return OrderCheckFailure{QStringLiteral("Nav izvēlēta jaunā programma !!!"), QStringLiteral("ISSTUDPROGR_UZ")};
    if (f.mainaKurss && IsBlankValue(value("KURSS_UZ")))
        return OrderCheckFailure{QStringLiteral("Nav aizpildīts jaunais kurss !!!"), QStringLiteral("KURSS_UZ")};
    if (f.mainaGrupa && IsBlankValue(value("GRUPA_UZ")))
        return OrderCheckFailure{QStringLiteral("Nav aizpildīta jaunā grupa !!!"), QStringLiteral("GRUPA_UZ")};
    if (f.mainaDiplTema && IsBlankValue(value("DIPLOMD_TEMA")))
        return OrderCheckFailure{QStringLiteral("Nav ievadīta diplomdarba tēma !!!"), QStringLiteral("DIPLOMD_TEMA")};
    return std::nullopt;
}

// The position in the list is the value of the reason, so a new one belongs at the end; inserting
// it earlier would shift the meaning of the values after it.
const QStringList& ExmatriculationReasons()
{
    static const QStringList reasons = {
        QStringLiteral("Izlaidums"),
        QStringLiteral("slimības dēļ"),
        QStringLiteral("nav vai nep.mācību vērtējums"),
        QStringLiteral("par māc.iest. neapmeklēšanu"),
        QStringLiteral("dzīves vietas maiņas dēļ"),
        QStringLiteral("ģimenes apstākļu dēļ"),
        QStringLiteral("cits iemesls"),
    };
    return reasons;
}

} // namespace kv::affairs
