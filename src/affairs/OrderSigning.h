#pragma once

// Signing an order: stamps the signing date on the header and writes the
// kind's effect into the records of the order's students, all in the
// transaction it is given (the caller commits, or rolls everything back on
// an error). Nothing is written when the order cannot be signed.
//
// Every effect whose flag is set is applied, so a kind that asks for two
// changes (course and group, group and semester, topic and reviewer) makes
// both:
//   IMATRIKULACIJA     IMATRIK_NR := NUMURS, IMATRIK_DAT := the order's IMATRIK_DAT, IMATRIK_PAV_DAT := DATUMS
//   EXMATRIKULACIJA    EKSMATRIK_NR := NUMURS, EKSMATRIK_DAT := DATUMS
//   MAINA_UZVARDS      UZVARDS := UZVARDS_NEW            (one student; UZVARDS_OLD keeps the old one)
//   MAINA_PROGR        ISSTUDPROGR := ISSTUDPROGR_UZ     (ISSTUDPROGR_NO keeps the first student's)
//   MAINA_KURSS        KURSS := KURSS_UZ                 (KURSS_NO keeps the first student's)
//   MAINA_GRUPA        GRUPA := GRUPA_UZ                 (GRUPA_NO keeps the first student's)
//   MAINA_SEMESTRIS    ISSEMESTRIS := ISSEMESTRIS_UZ
//   MAINA_MAC_GADS     MAC_GADS := MAC_GADS_UZ
//   AKADEMATVALIN_UZ   AKAD_ATV := 1, AKAD_ATV_LIDZ := DAT_LIDZ
//   AKADEMATVALIN_NO   AKAD_ATV := 0, AKAD_ATV_LIDZ := NULL   (not together with AKADEMATVALIN_UZ)
//   MAINA_DIPL_TEMA    DIPLOMD_TEMA := DIPLOMD_TEMA      (one student)
//   MAINA_DIPL_RECENZ  DIPLOMD_RECENZ := DIPLOMD_RECENZ
//   MAINA_DIPL_VAD     DIPLOMD_VADITAJS := DIPLOMD_VADITAJS (one student)
//   VALSTSFINANSEJUMS  STUDIJU_FINANSEJUMS := 0 (state budget)
// The "first student" is the first in the order's own list (surname, first
// name, line key).

#include "platform/db/Query.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace kv::affairs {

struct SignOutcome {
    bool done = false;
    QString refusal; // why nothing was written (a Latvian message)
    int students = 0;
};

SignOutcome SignOrder(kv::db::Transaction& tr, int headerIsn, const QDate& signingDate);

// What the order lacks for signing: the names of the empty or invalid
// targets its kind needs (empty list: nothing lacks).
QStringList MissingSigningTargets(kv::db::Transaction& tr, const QVariantMap& header);

inline QString AlreadySignedText()
{
    return QStringLiteral("Rīkojums jau ir parakstīts !!!");
}

} // namespace kv::affairs
