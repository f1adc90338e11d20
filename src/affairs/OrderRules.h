#pragma once

// The rules of an order that do not need a window: when an order counts as
// signed (each test where it is used), the flags of its kind, which target
// fields a kind shows and their defaults, and the save checks.

#include "platform/db/Query.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <optional>

namespace kv::affairs {

// --- "Signed" -------------------------------------------------------------
// An order is signed when its signing date is 01.01.1900 or later. The lock
// on a signed order's fields, the refusal to sign it again, to change its
// students, and the register's "Parakstītās"/"Neparakstītās" filter all use
// this one threshold, so an order signed exactly on 01.01.1900 is both
// locked and listed as signed.
QDate SignedOrderThreshold();
bool IsOrderSigned(const QVariant& signingDate);
// The filter's conditions on O_PAVELE_HD.DATUMS_PARAKSTS; the threshold is
// bound as :SIGNED_FROM.
QString SignedOrderCondition();
QString UnsignedOrderCondition();
// The printout's heading says "Rīkojums" only for a signing date after
// 09.01.1900 (whole-day serial above 10); anything else prints as a draft.
bool PrintsAsSignedOrder(const QVariant& signingDate);

// --- Kind flags -----------------------------------------------------------
struct OrderKindFlags {
    bool imatrikulacija = false;   // IMATRIKULACIJA
    bool exmatrikulacija = false;  // EXMATRIKULACIJA
    bool mainaDatums = false;      // MAINA_DATUMS
    bool mainaUzvards = false;     // MAINA_UZVARDS
    bool mainaProgr = false;       // MAINA_PROGR
    bool mainaKurss = false;       // MAINA_KURSS
    bool mainaGrupa = false;       // MAINA_GRUPA
    bool mainaSemestris = false;   // MAINA_SEMESTRIS
    bool mainaMacGads = false;     // MAINA_MAC_GADS
    bool mainaDiplTema = false;    // MAINA_DIPL_TEMA
    bool mainaDiplVad = false;     // MAINA_DIPL_VAD
    bool mainaDiplRecenz = false;  // MAINA_DIPL_RECENZ
    bool akadAtvUz = false;        // AKADEMATVALIN_UZ
    bool akadAtvNo = false;        // AKADEMATVALIN_NO
    bool valstsFinans = false;     // VALSTSFINANSEJUMS

    // From a row holding the flag columns under their own names; a flag is
    // set only when it is exactly "T".
    static OrderKindFlags fromValues(const QVariantMap& row);
    // Kinds whose effect is meant for one student only.
    bool actsOnOneStudent() const { return mainaUzvards || mainaDiplTema || mainaDiplVad; }
};
// The flag columns of N_PAVELES, in a fixed order.
const QStringList& OrderKindFlagColumns();
// The kind's flag columns by name; empty when there is no such kind.
QVariantMap ReadOrderKindRow(kv::db::Transaction& tr, int kindIsn);

// --- Kind-dependent fields ------------------------------------------------
// Every target field whose flag is set is shown and checked; a kind that
// asks for two changes (course and group, group and semester, topic and
// reviewer) shows both.
enum class KindField {
    ImatrikDat,   // IMATRIK_DAT          (IMATRIKULACIJA)
    Period,       // DAT_NO, DAT_LIDZ     (MAINA_DATUMS)
    Surname,      // UZVARDS_NEW          (MAINA_UZVARDS)
    Programme,    // ISSTUDPROGR_UZ       (MAINA_PROGR)
    Course,       // KURSS_UZ             (MAINA_KURSS)
    Group,        // GRUPA_UZ             (MAINA_GRUPA)
    Topic,        // DIPLOMD_TEMA         (MAINA_DIPL_TEMA)
    Reviewer,     // DIPLOMD_RECENZ       (MAINA_DIPL_RECENZ)
    ExmatReason,  // EXMATRIKUL_VEIDS     (EXMATRIKULACIJA)
    Semester,     // ISSEMESTRIS_UZ       (MAINA_SEMESTRIS)
    StudyYear,    // MAC_GADS_UZ          (MAINA_MAC_GADS)
    Supervisor,   // DIPLOMD_VADITAJS     (MAINA_DIPL_VAD)
};
QList<KindField> ShownKindFields(const OrderKindFlags& flags);

// The values a kind proposes when it is chosen while an order is edited:
// the matriculation date is the order date; the period runs from tomorrow
// for a year (to the day before the same day a year later, by
// AddMonthsKeepDay). Only the columns the kind uses are in the map.
QVariantMap KindFieldDefaults(const OrderKindFlags& flags, const QDate& orderDate, const QDate& today);

// The save checks, in their order; the first failing one is returned with
// the column to put the focus on.
struct OrderCheckFailure {
    QString message;
    QString column;
};
std::optional<OrderCheckFailure> CheckOrderHeader(const QVariantMap& header, const OrderKindFlags& flags);
// A value the order checks take as not given: none, NULL, or only blanks.
bool IsBlankValue(const QVariant& value);

// The seven exmatriculation reasons, values 0 to 6.
const QStringList& ExmatriculationReasons();

} // namespace kv::affairs
