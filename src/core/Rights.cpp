/*
 * Keeps the list of rights and reads a user's rights string against it. The string is a run of
 * seven-character entries, a two-character code, "_" and four T/F flags, as RightsEntry writes
 * them. HasRight looks up one flag of one code, while EnabledGuardedControls walks the whole
 * string and turns each entry with an open view flag into control names through AllRights.
 * GuardedControls gives the full set of those names, so a caller can tell which controls stay
 * closed. The user name "ADMIN" passes both tests without the string being read.
 */
#include "core/Rights.h"

#include "core/Session.h"

namespace kv::core {

// The list is built on the first call and lives until the program ends, so the reference may be
// kept. Codes must stay two characters long, because EnabledGuardedControls cuts exactly two from
// the string. A right with no controls can still be tested with HasRight but opens nothing in the
// main window.
const QList<RightInfo>& AllRights()
{
    static const QList<RightInfo> rights = {
        {"00", QStringLiteral("Sar.-Studiju programmas/Studiju kursi/Mācību tēmas"), {"Studijuprogrammas1"}},
        {"02", QStringLiteral("Sar.-Lietotāju grupas"), {"Lietotjugrupas1"}},
        {"03", QStringLiteral("Sar.-Studenti"), {"Studenti1", "spStudenti"}},
        {"04", QStringLiteral("Sar.-Pasniedzēji"), {"Pasniedzji1"}},
        {"05", QStringLiteral("Dati-Mācību materiāli"), {"Materiali1", "spMateriali"}},
        {"06", QStringLiteral("Dati-Testu sastādīšana"), {"Testtusastdana1"}},
        {"07", QStringLiteral("Dati-Tests"), {"Tests1", "spTests"}},
        {"08", QStringLiteral("Atsk.-Summārā atskaite"), {"Atskaitesformas1"}},
        {"09", QStringLiteral("Atsk.-Izvērstā atskaite"), {"Atskaitesformas1"}},
        {"10", QStringLiteral("Atsk.-Jautājumu statistika"), {"Atskaitesformas1"}},
        {"11", QStringLiteral("Serviss-Sistēmas iestādīšana"), {"Sistmasiestdana1"}},
        {"12", QStringLiteral("Serviss-Lietotāju tiesības"), {"Lietotjutiesbas1"}},
        {"13", QStringLiteral("Serviss-Testu/Materiālu pikļuves periodi"), {"TestuMaterilupiekuvesperiodi1"}},
        {"14", QStringLiteral("Serviss-Datu arhivēšana"), {"Datuarhivana1"}},
        {"15", QStringLiteral("Sar.-Novadi/Pagasti"), {"Rajoni1"}},
        {"16", QStringLiteral("Dati - Rīkojumi"), {"PavlesR1", "spPaveles"}},
        {"17", QStringLiteral("Dati-Vērtējuma lapas"), {"Vrtjumalapuaizpildana1", "btVertejumi"}},
        {"18", QStringLiteral("Atsk.-Studentu atskaites"), {"Studentuatskaites1"}},
        {"19", QStringLiteral("Atsk.-Koledža-2"), {"Koledasprskats1"}},
        {"20", QStringLiteral("Serviss-Diplomu / Līgumu tekstu rediģēšana"), {"DiplomuLgumuteksturediana1"}},
        {"21", QStringLiteral("Atsk.-Br-No anketas datiem"), {"Noanketasdatiem1"}},
        {"22", QStringLiteral("Atsk.-Br-No pavēlēm"), {"Nopavlm1"}},
        {"23", QStringLiteral("Atsk.-Br-No testiem"), {"Notestiem1"}},
        {"24", QStringLiteral("Atsk.-Statistikas atsk."), {"Statistikasatskaites1"}},
        {"25", QStringLiteral("Sar.-Telpas"), {}},
        {"26", QStringLiteral("Sar.-Mācību maksas"), {}},
        {"27", QStringLiteral("Dati-Rēķini par studijām"), {"RekiniParStudijam1"}},
        {"28", QStringLiteral("Dati-Studiju apmaksas"), {"Studijuapmaksas1"}},
        {"29", QStringLiteral("Dati-Lekciju/Norarbību plānošana"), {"LekcijuNorarbbuplnoana1"}},
        {"30", QStringLiteral("Atsk.-Br-No operāciju protokola"), {"Noopercijuprotokola1"}},
        {"31", QStringLiteral("Atsk.-Br-No ielogošanās protokola"), {"Noielogoansprotokola1"}},
        {"32", QStringLiteral("Sar.-Studenta bilance (rēķini)"), {}},
        {"33", QStringLiteral("Sar.-Studentu bilance (summārā) u.c. finansu atsk."), {}},
        {"34", QStringLiteral("Sar.-Lekciju/Nodarbību plānošana"), {"LekcijuNodarbbutelpas1"}},
        {"35", QStringLiteral("Sar.-Mācību maksu nosaukumi"), {"Mcbumaksunosaukumi1"}},
        {"36", QStringLiteral("Atsk.-Br-Apmaksas"), {"Noievadtajmapmaksm1"}},
        {"37", QStringLiteral("Atsk.-Br-Rēķini"), {"Noizraksttajiemriniem1"}},
        {"38", QStringLiteral("Sar.-Studiju plāni"), {"Studijuplni1"}},
        {"39", QStringLiteral("Sar.-Rīkojumu formulējumi"), {"Pavles1"}},
        {"40", QStringLiteral("Vērtējumi-Patstāvīgo darbu imports no e-mail"), {}},
        {"41", QStringLiteral("Atsk.-Br-No studiju plāniem"), {"Nostudijuplniem1"}},
        {"42", QStringLiteral("Serviss-Datu eksports uz Kontiro"), {"DatueksportsuzKontiro1"}},
        {"43", QStringLiteral("Sar.-Semestru saraksts"), {}},
        {"44", QStringLiteral("Serviss-Datu apmaiņa ar Moodle"), {"DatuapmaiaarMoodleWebsistmu1"}},
        {"45", QStringLiteral("Serviss-Datu eksports uz VIIS"), {"DatueksportsuzVIISsistmu1"}},
    };
    return rights;
}

// A control listed under several rights comes out once: "Atskaitesformas1" stands under 08, 09 and
// 10, and the view flag of any one of them is enough to enable it.
QSet<QString> GuardedControls()
{
    QSet<QString> all;
    for (const RightInfo& r : AllRights())
        for (const QString& c : r.controls)
            all.insert(c);
    return all;
}

// The name is compared case-sensitively, and "ADMIN" passes whatever the code or flag.
bool HasRight(const QString& userName, const QString& rights, const QString& code, int flag)
{
    if (userName == QLatin1String("ADMIN"))
        return true;
    // The underscore is part of the search so that the code is matched as an entry's head. When a
    // code occurs twice, the first entry decides.
    const qsizetype at = rights.indexOf(code + u'_');
    if (at < 0 || flag < 0)
        return false;
    // The flags begin one past the underscore. In "16_FTTT", code "16" with Edit (1) gives 0 + 2 +
    // 1 + 1 = 4, a "T"; View (0) gives 3, an "F". An entry cut short fails the bounds test and
    // counts as no right.
    const qsizetype pos = at + code.size() + 1 + flag;
    return pos < rights.size() && rights[pos] == u'T';
}

// Reads the session on every call, so a change to its user or rights counts from the next test.
bool HasRight(const QString& code, int flag)
{
    const TMainFormDati& s = MainFormDati();
    return HasRight(s.UserName, s.UserRights, code, flag);
}

QSet<QString> EnabledGuardedControls(const QString& userName, const QString& rights)
{
    if (userName == QLatin1String("ADMIN"))
        return GuardedControls();
    QSet<QString> enabled;
    // walk the entries as the rights pass always has: from each "_" the
    // view flag follows, and the next entry starts four characters later
    QString rest = rights;
    for (;;) {
        const qsizetype u = rest.indexOf(u'_');
        if (u < 0)
            break;
        // In "16_TFFF03_FTTT" the first "_" is at 2 and a "T" follows, so the controls of 16 are
        // enabled; the rest is then "03_FTTT", whose "F" adds nothing.
        if (u + 1 < rest.size() && rest[u + 1] == u'T') {
            const QString code = rest.left(2);
            for (const RightInfo& r : AllRights())
                if (r.code == code)
                    for (const QString& c : r.controls)
                        enabled.insert(c);
        }
        // Skips the underscore and four flags, so entries must follow each other with no
        // separator, or the next two-character code would be cut wrongly. Past the end mid() gives
        // an empty string, which ends the loop.
        rest = rest.mid(u + 5);
    }
    return enabled;
}

// The flags must be written in the order of RightFlag, since HasRight uses those values as
// offsets. "16" with only view false gives "16_FTTT".
QString RightsEntry(const QString& code, bool view, bool edit, bool add, bool del)
{
    auto f = [](bool b) { return b ? u'T' : u'F'; };
    return code + u'_' + f(view) + f(edit) + f(add) + f(del);
}

} // namespace kv::core
