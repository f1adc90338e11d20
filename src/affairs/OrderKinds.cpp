/*
 * Holds the built-in order kinds and writes them to N_PAVELES when that table is empty.
 * DefaultOrderKinds() gives each kind's key, name and the flags it sets, while SeededFlagColumns()
 * names the columns that SeedOrderKinds() uses for both the SQL text and the bound values. After
 * the inserts, orders without a kind key take theirs from PAVELES_VEIDS. All of it runs in the
 * caller's transaction, and no commit is made here.
 */
#include "affairs/OrderKinds.h"

#include "core/Session.h"
#include "platform/db/Query.h"

namespace kv::affairs {

// A flag named in DefaultOrderKinds() but absent here would be dropped without an error, because
// seeding walks this list and looks up each name among the kind's flags.
const QList<const char*>& SeededFlagColumns()
{
    static const QList<const char*> cols = {"MAINA_DATUMS", "MAINA_UZVARDS", "MAINA_PROGR", "MAINA_KURSS", "MAINA_GRUPA",
                                            "IMATRIKULACIJA", "EXMATRIKULACIJA", "AKADEMATVALIN_UZ", "AKADEMATVALIN_NO",
                                            "PROGRAMMASMAINA"};
    return cols;
}

// SeedOrderKinds() copies PAVELES_VEIDS numbers into ISPAVELE unchanged, so renumbering a kind
// here would tie those orders to a different one. An empty flag list means F in every seeded
// column.
const QList<DefaultOrderKind>& DefaultOrderKinds()
{
    static const QList<DefaultOrderKind> kinds = {
        {1, QStringLiteral("Rīkojums par imatrikulāciju"), {"IMATRIKULACIJA"}},
        {2, QStringLiteral("Rīkojums par eksmatrikulāciju"), {"EXMATRIKULACIJA"}},
        {3, QStringLiteral("Rīkojums par akadēmiskā atvaļinājuma piešķiršanu"), {"MAINA_DATUMS", "AKADEMATVALIN_UZ"}},
        {4, QStringLiteral("Rīkojums par atjaunošanos pēc akadēmiskā atvaļinājuma"), {"AKADEMATVALIN_NO"}},
        {5, QStringLiteral("Rīkojums par pielaišanu pie Valsts Eksāmeniem"), {}},
        {6, QStringLiteral("Rīkojums par atjaunošanu uz Valsts Eksāmeniem"), {}},
        {7, QStringLiteral("Rīkojums par uzvārda maiņu"), {"MAINA_UZVARDS"}},
        {8, QStringLiteral("Rīkojums par programmas maiņu"), {"MAINA_PROGR", "PROGRAMMASMAINA"}},
        {9, QStringLiteral("Rīkojums par pārcelšanu nākošajā kursā"), {"MAINA_KURSS"}},
        {10, QStringLiteral("Rīkojums par dienesta viesnīcas piešķiršanu"), {}},
        {11, QStringLiteral("Rīkojums par transporta kompensācijas piešķiršanu"), {}},
        {12, QStringLiteral("Rīkojums par stipendijas piešķiršanu"), {}},
        {13, QStringLiteral("Rīkojums par semestra pagarināšanu sakarā ar akad. parādiem"), {}},
        {14, QStringLiteral("Rīkojums par diploma izsniegšanu"), {}},
        {15, QStringLiteral("Rīkojums par pabalsta piešķiršanu"), {}},
        {16, QStringLiteral("Rīkojums par grupas maiņu"), {"MAINA_GRUPA"}},
        {17, QStringLiteral("Rīkojums par studiju maksu"), {}},
        {18, QStringLiteral("Rīkojums par skolas kredītu"), {}},
        {19, QStringLiteral("Rīkojums par sesijas kārtošanu"), {}},
        {20, QStringLiteral("Rīkojums par pirmsdiploma praksi"), {}},
        {21, QStringLiteral("Rīkojums par mācību praksi"), {}},
        {22, QStringLiteral("Rīkojums par valsts finansētajām studiju vietām"), {}},
        {23, QStringLiteral("Rīkojums par individuālo grafiku"), {}},
        {24, QStringLiteral("Rīkojums par studijām partneraugstskolā"), {}},
        {25, QStringLiteral("Rīkojums par pārbaudījumu kārtošanu"), {}},
        {26, QStringLiteral("Rīkojums par sesijas pagarinājumu"), {}},
        {27, QStringLiteral("Rīkojums par recenzenta apstiprināšanu"), {}},
        {28, QStringLiteral("Rīkojums par diplomdarba/ diplomprojekta tēmu un  diplomdarba/ diplomprojekta vadītāja apstiprināšanu"), {}},
        {29, QStringLiteral("Rīkojums par recenzenta maiņu"), {}},
        {30, QStringLiteral("Rīkojums par diplomdarba/ diplomprojekta tēmas maiņu"), {}},
        {31, QStringLiteral("Rīkojums par diplomdarba/ diplomprojekta vadītāja maiņu"), {}},
        {32, QStringLiteral("Rīkojums par pārcelšanu nākamā semestrī"), {}},
    };
    return kinds;
}

void SeedOrderKinds(kv::db::Transaction& tr)
{
    using kv::db::Query;
    // A single row is enough to stop the seeding, so kinds changed in the table are not reset. The
    // update at the end is skipped as well, and so runs only in a call that seeds.
    if (Query::scalar(tr, QStringLiteral("SELECT COUNT(*) FROM N_PAVELES")).toInt() != 0)
        return;

    QString cols = QStringLiteral("ISN, GNOS");
    QString vals = QStringLiteral(":ISN, :GNOS");
    // Adds a column and its placeholder in the same pass, which keeps the two lists in step:
    // MAINA_DATUMS is matched by :MAINA_DATUMS.
    for (const char* c : SeededFlagColumns()) {
        cols += QStringLiteral(", ") + QLatin1String(c);
        vals += QStringLiteral(", :") + QLatin1String(c);
    }
    // Each kind is inserted with its fixed key directly; the key generator
    // moves past it, so kinds added later in the editor follow on from 33.
    Query ins(tr, QStringLiteral("INSERT INTO N_PAVELES (%1) VALUES (%2)").arg(cols, vals));
    for (const DefaultOrderKind& k : DefaultOrderKinds()) {
        ins.clearBindings();
        ins.bind(QStringLiteral("ISN"), k.isn).bind(QStringLiteral("GNOS"), k.name);
        // Binds every flag column, set or not, so none is left without a value. Kind 3 gets T in
        // MAINA_DATUMS and AKADEMATVALIN_UZ and F in the other eight.
        for (const char* c : SeededFlagColumns())
            ins.bind(QLatin1String(c), k.flags.contains(QLatin1String(c)) ? QStringLiteral("T") : QStringLiteral("F"));
        ins.exec();
    }
    // Comes after the inserts, so the kinds these keys refer to are already there. Orders that
    // have a kind key keep it.
    Query::execute(tr, QStringLiteral("UPDATE O_PAVELE_HD SET ISPAVELE = PAVELES_VEIDS WHERE ISPAVELE IS NULL"));
}

} // namespace kv::affairs
