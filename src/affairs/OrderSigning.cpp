/*
 * Carries an order's changes over to its students and marks the order as signed, in the caller's
 * transaction. The stored header is locked, merged in memory with the flags of its kind, and
 * checked for missing targets and for the number of students. One UPDATE then changes the students
 * together, and a second stamps the header with the date and the values from before the change.
 * Refusals are returned before the first write; a failure after that is an exception, and the
 * caller has to roll back.
 */
#include "affairs/OrderSigning.h"

#include "affairs/OrderList.h"
#include "affairs/OrderRules.h"
#include "core/LiveRows.h"
#include "core/RecordStore.h"

namespace kv::affairs {

using kv::core::LiveSql;
using kv::db::Query;
using kv::db::RowSet;

// The map must hold the header's columns and the kind's flag columns together, as SignOrder merges
// them; without the flags only the number would be checked. The gaps are collected rather than
// stopping at the first, so the user sees them in one message.
QStringList MissingSigningTargets(kv::db::Transaction& tr, const QVariantMap& h)
{
    const OrderKindFlags f = OrderKindFlags::fromValues(h);
    const auto v = [&h](const char* column) { return h.value(QString::fromLatin1(column)); };
    QStringList missing;
    if (IsBlankValue(v("NUMURS")))
        missing << QStringLiteral("rīkojuma numurs");
    if (f.imatrikulacija && !v("IMATRIK_DAT").toDate().isValid())
        missing << QStringLiteral("imatrikulācijas datums");
    // DATUMS is what signing writes as the student's order date for matriculation and as the
    // exmatriculation date, so these two kinds cannot do without it.
    if ((f.imatrikulacija || f.exmatrikulacija) && !v("DATUMS").toDate().isValid())
        missing << QStringLiteral("rīkojuma datums");
    if (f.mainaUzvards && IsBlankValue(v("UZVARDS_NEW")))
        missing << QStringLiteral("jaunais uzvārds");
    if (f.mainaProgr) {
        const int p = v("ISSTUDPROGR_UZ").toInt();
        // An empty key converts to 0 and key 1 is the placeholder, so neither needs a query. For a
        // higher key the scalar is null when no such row exists, which catches a programme removed
        // after the order was saved.
        if (p <= 1 || Query::scalar(tr, QStringLiteral("SELECT 1 FROM N_STUDPROGR WHERE ISN = :ISN"),
                                    {{QStringLiteral("ISN"), p}}).isNull())
            missing << QStringLiteral("jaunā programma");
    }
    if (f.mainaKurss && IsBlankValue(v("KURSS_UZ")))
        missing << QStringLiteral("jaunais kurss");
    if (f.mainaGrupa && IsBlankValue(v("GRUPA_UZ")))
        missing << QStringLiteral("jaunā grupa");
    if (f.mainaSemestris) {
        const int s = v("ISSEMESTRIS_UZ").toInt();
        if (s <= 1 || Query::scalar(tr, QStringLiteral("SELECT 1 FROM N_SEMESTRI WHERE ISN = :ISN"),
                                    {{QStringLiteral("ISN"), s}}).isNull())
            missing << QStringLiteral("semestris");
    }
    if (f.mainaMacGads && IsBlankValue(v("MAC_GADS_UZ")))
        missing << QStringLiteral("mācību gads");
    // DAT_LIDZ becomes the student's AKAD_ATV_LIDZ, so it is required by this flag even if
    // mainaDatums is off.
    if (f.akadAtvUz && !v("DAT_LIDZ").toDate().isValid())
        missing << QStringLiteral("atvaļinājuma beigu datums (līdz)");
    if (f.mainaDiplTema && IsBlankValue(v("DIPLOMD_TEMA")))
        missing << QStringLiteral("diplomdarba tēma");
    if (f.mainaDiplRecenz && IsBlankValue(v("DIPLOMD_RECENZ")))
        missing << QStringLiteral("recenzents");
    if (f.mainaDiplVad && IsBlankValue(v("DIPLOMD_VADITAJS")))
        missing << QStringLiteral("diplomdarba vadītājs");
    return missing;
}

// A refusal leaves done false and the reason in refusal. Database errors, and a header that can no
// longer be stamped, come as exceptions instead.
SignOutcome SignOrder(kv::db::Transaction& tr, int headerIsn, const QDate& signingDate)
{
    SignOutcome out;
    if (headerIsn <= 0) {
        out.refusal = QStringLiteral("Nav izvēlēts rīkojums, ko parakstīt !!!");
        return out;
    }
    // An earlier date could be stored, but the order would go on counting as unsigned and could be
    // signed a second time.
    if (!signingDate.isValid() || signingDate < SignedOrderThreshold()) {
        out.refusal = QStringLiteral("Nav norādīts derīgs parakstīšanas datums !!!");
        return out;
    }
    // The header as stored now, locked until this transaction ends: a second
    // workstation signing the same order meets the lock or, after our
    // commit, finds it signed.
    QVariantMap h = kv::core::RowRecord(Query::select(tr,
        QStringLiteral("SELECT * FROM O_PAVELE_HD WHERE ISN = :ISN AND %1 FOR UPDATE WITH LOCK").arg(LiveSql()),
        {{QStringLiteral("ISN"), headerIsn}}));
    if (h.isEmpty()) {
        out.refusal = QStringLiteral("Rīkojums nav atrasts (tas ir dzēsts) !!!");
        return out;
    }
    if (IsOrderSigned(h.value(QStringLiteral("DATUMS_PARAKSTS")))) {
        out.refusal = AlreadySignedText();
        return out;
    }
    const QVariantMap kindRow = ReadOrderKindRow(tr, h.value(QStringLiteral("ISPAVELE")).toInt());
    if (kindRow.isEmpty()) {
        out.refusal = QStringLiteral("Rīkojuma veids nav atrasts, parakstīt nevar !!!");
        return out;
    }
    // The flags join the header in one map because MissingSigningTargets takes both from there. A
    // flag replaces a header value of the same name.
    for (auto it = kindRow.cbegin(); it != kindRow.cend(); ++it)
        h.insert(it.key(), it.value());
    const OrderKindFlags f = OrderKindFlags::fromValues(h);

    const QStringList missing = MissingSigningTargets(tr, h);
    if (!missing.isEmpty()) {
        out.refusal = QStringLiteral("Rīkojumu nevar parakstīt, jo nav norādīts: %1 !!!")
                          .arg(missing.join(QStringLiteral(", ")));
        return out;
    }

    // This must run before the students are updated: the first row supplies the old surname,
    // programme, course and group kept on the header. The sort decides which student that is.
    const RowSet lines = Query::select(tr,
        QStringLiteral("SELECT N_STUDENTS.ISN, N_STUDENTS.UZVARDS, N_STUDENTS.ISSTUDPROGR, N_STUDENTS.KURSS, "
                       "N_STUDENTS.GRUPA FROM O_PAVELE_DT JOIN N_STUDENTS ON N_STUDENTS.ISN = O_PAVELE_DT.ISSTUDENTS "
                       "WHERE O_PAVELE_DT.ISPAVELE_HD = :HD AND %1 "
                       "ORDER BY N_STUDENTS.UZVARDS COLLATE WIN1257_LV, N_STUDENTS.VARDS COLLATE WIN1257_LV, "
                       "O_PAVELE_DT.ISN")
            .arg(LiveSql(QStringLiteral("O_PAVELE_DT"))),
        {{QStringLiteral("HD"), headerIsn}});
    // For a new surname, topic or supervisor both 0 and 2 lines are refused. Other kinds may be
    // signed with no students at all; then only the header changes.
    if (f.actsOnOneStudent() && lines.size() != 1) {
        out.refusal = QStringLiteral("Šī veida rīkojumu var parakstīt tikai tad, ja tajā ir tieši viens students "
                                     "(tagad: %1) !!!")
                          .arg(lines.size());
        return out;
    }
    const QVariantMap first = kv::core::RowRecord(lines);

    // The students' columns, all in one statement.
    QStringList sets;
    QVariantMap p;
    // Column and parameter are named separately because they can differ: the surname adds "UZVARDS
    // = :UZVARDS_NEW" to the list and binds UZVARDS_NEW.
    const auto set = [&](const char* column, const char* param, const QVariant& value) {
        sets << QStringLiteral("%1 = :%2").arg(QString::fromLatin1(column), QString::fromLatin1(param));
        p.insert(QString::fromLatin1(param), value);
    };
    const auto hv = [&h](const char* column) { return h.value(QString::fromLatin1(column)); };
    if (f.imatrikulacija) {
        set("IMATRIK_NR", "IMATRIK_NR", hv("NUMURS"));
        set("IMATRIK_DAT", "IMATRIK_DAT", hv("IMATRIK_DAT"));
        set("IMATRIK_PAV_DAT", "IMATRIK_PAV_DAT", hv("DATUMS"));
    }
    if (f.exmatrikulacija) {
        set("EKSMATRIK_NR", "EKSMATRIK_NR", hv("NUMURS"));
        set("EKSMATRIK_DAT", "EKSMATRIK_DAT", hv("DATUMS"));
    }
    if (f.mainaUzvards)
        set("UZVARDS", "UZVARDS_NEW", hv("UZVARDS_NEW"));
    if (f.mainaProgr)
        set("ISSTUDPROGR", "ISSTUDPROGR_UZ", hv("ISSTUDPROGR_UZ"));
    if (f.mainaKurss)
        set("KURSS", "KURSS_UZ", hv("KURSS_UZ"));
    if (f.mainaGrupa)
        set("GRUPA", "GRUPA_UZ", hv("GRUPA_UZ"));
    if (f.mainaSemestris)
        set("ISSEMESTRIS", "ISSEMESTRIS_UZ", hv("ISSEMESTRIS_UZ"));
    if (f.mainaMacGads)
        set("MAC_GADS", "MAC_GADS_UZ", hv("MAC_GADS_UZ"));
    // With both leave flags set the start wins; setting AKAD_ATV twice in one UPDATE would not be
    // valid.
    if (f.akadAtvUz) {
        set("AKAD_ATV", "AKAD_ATV", 1);
        set("AKAD_ATV_LIDZ", "DAT_LIDZ", hv("DAT_LIDZ"));
    } else if (f.akadAtvNo) {
        set("AKAD_ATV", "AKAD_ATV", 0);
        // The NULL is written into the statement itself, so there is no parameter to bind and the
        // helper is bypassed.
        sets << QStringLiteral("AKAD_ATV_LIDZ = NULL");
    }
    if (f.mainaDiplTema)
        set("DIPLOMD_TEMA", "DIPLOMD_TEMA", hv("DIPLOMD_TEMA"));
    if (f.mainaDiplRecenz)
        set("DIPLOMD_RECENZ", "DIPLOMD_RECENZ", hv("DIPLOMD_RECENZ"));
    if (f.mainaDiplVad)
        set("DIPLOMD_VADITAJS", "DIPLOMD_VADITAJS", hv("DIPLOMD_VADITAJS"));
    if (f.valstsFinans)
        set("STUDIJU_FINANSEJUMS", "FINANSEJUMS", 0);
    // A kind without any effect flag leaves sets empty, and an UPDATE with nothing after SET would
    // be a syntax error.
    if (!sets.isEmpty() && !lines.isEmpty()) {
        p.insert(QStringLiteral("HD"), headerIsn);
        Query::execute(tr,
            QStringLiteral("UPDATE N_STUDENTS SET %1 WHERE ISN IN (SELECT ISSTUDENTS FROM O_PAVELE_DT "
                           "WHERE ISPAVELE_HD = :HD AND %2)")
                .arg(sets.join(QStringLiteral(", ")), LiveSql()),
            p);
    }

    // The header last: the signing date and the first student's values
    // before the change.
    QString headerSets = QStringLiteral("DATUMS_PARAKSTS = :SIGNED");
    // SIGNED_FROM serves the WHERE of the stamping UPDATE, which repeats the unsigned test there.
    QVariantMap hp{{QStringLiteral("SIGNED"), signingDate}, {QStringLiteral("ISN"), headerIsn},
                   {QStringLiteral("SIGNED_FROM"), SignedOrderThreshold()}};
    if (f.mainaUzvards) {
        headerSets += QStringLiteral(", UZVARDS_OLD = :UZVARDS_OLD");
        hp.insert(QStringLiteral("UZVARDS_OLD"), first.value(QStringLiteral("UZVARDS")));
    }
    if (f.mainaProgr) {
        // only a programme that exists (a student may carry none)
        headerSets += QStringLiteral(", ISSTUDPROGR_NO = (SELECT ISN FROM N_STUDPROGR WHERE ISN = :PROGR_NO)");
        hp.insert(QStringLiteral("PROGR_NO"), first.value(QStringLiteral("ISSTUDPROGR")));
    }
    // The header has room for one old value, so with several students it is the first one's course
    // that is kept; the others' old courses are not recorded here.
    if (f.mainaKurss) {
        headerSets += QStringLiteral(", KURSS_NO = :KURSS_NO");
        hp.insert(QStringLiteral("KURSS_NO"), first.value(QStringLiteral("KURSS")));
    }
    if (f.mainaGrupa) {
        headerSets += QStringLiteral(", GRUPA_NO = :GRUPA_NO");
        hp.insert(QStringLiteral("GRUPA_NO"), first.value(QStringLiteral("GRUPA")));
    }
    const qint64 stamped = Query::execute(tr,
        QStringLiteral("UPDATE O_PAVELE_HD SET %1 WHERE ISN = :ISN "
                       "AND (DATUMS_PARAKSTS IS NULL OR DATUMS_PARAKSTS < :SIGNED_FROM)")
            .arg(headerSets),
        hp);
    // By now the students may already be changed, so returning a refusal would let the caller
    // commit half the work. The exception makes the caller roll back.
    if (stamped != 1)
        throw kv::db::DbError(AlreadySignedText());
    out.done = true;
    // This is the number of live lines, also when the kind changed nothing in the student records.
    out.students = lines.size();
    return out;
}

} // namespace kv::affairs
