// Names made from data stay one name inside the folder meant for them, the
// same for a student's document and for an invoice on an FTP server.
#include "platform/settings/FileNames.h"
#include "support/QStringPrinting.h"

#include <QString>
#include <gtest/gtest.h>

using kv::settings::SafeFileName;
using kv::settings::SafeFileNameBytes;
using kv::settings::Utf8Start;

TEST(SafeFileNames, NamesStayInsideTheFolder)
{
    const QString letters = QStringLiteral("ŠĒĀŅ").repeated(75); // 300 letters, 600 bytes
    const struct {
        QString name;
        QString cleaned;
    } cases[] = {
        {"B000045.pdf", "B000045.pdf"},
        {QStringLiteral("Rēķins Bērziņš.pdf"), QStringLiteral("Rēķins Bērziņš.pdf")},
        {QStringLiteral("Ābele_Līga_DiplomaPielikums.docx"), QStringLiteral("Ābele_Līga_DiplomaPielikums.docx")},
        // without its separators ".." is a name's letters, not the parent folder
        {"../../etc/passwd", "_.._etc_passwd"},
        {"..\\..\\boot.ini", "_.._boot.ini"},
        {"a/b\\c:d*e?f\"g<h>i|j", "a_b_c_d_e_f_g_h_i_j"},
        {"rekins\r\nDELE x.pdf", "rekins__DELE x.pdf"},
        {"rinda\nuz\tleju", "rinda_uz_leju"},
        {".slēpts", QStringLiteral("slēpts")},
        // a trailing dot or blank Windows drops, so two names would meet
        {" .slēpts. ", QStringLiteral("slēpts")},
        {"..", ""},
        {"  ", ""},
        // a line separator pasted into a name, an invisible mark turning the
        // name around, a control from the second range
        {QStringLiteral("Ozola\u2028Anna"), "Ozola_Anna"},
        {QStringLiteral("\u202Efdp.exe"), "_fdp.exe"},
        {QStringLiteral("a\u0090b"), "a_b"},
        // cut by its bytes in UTF-8, only between two characters
        {letters, letters.left(SafeFileNameBytes / 2)},
        // what the cut leaves at the end is no dot
        {QString(SafeFileNameBytes - 1, u'a') + QStringLiteral(". b"), QString(SafeFileNameBytes - 1, u'a')},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SafeFileName(c.name), c.cleaned) << c.name.toStdString();
        // cleaned once is cleaned: the FTP upload cleans the invoice's name again
        EXPECT_EQ(SafeFileName(c.cleaned), c.cleaned) << c.name.toStdString();
    }
    EXPECT_EQ(SafeFileName(QStringLiteral("Bērziņš"), 4), QStringLiteral("Bēr"));
}

TEST(SafeFileNames, Utf8StartCutsBetweenCharacters)
{
    const QString decomposed = QStringLiteral("A\u0304B"); // "ĀB", the line over the A a character of its own
    const struct {
        QString text;
        int bytes;
        QString start;
    } cuts[] = {
        {QStringLiteral("ŠĒĀŅ"), 5, QStringLiteral("ŠĒ")},
        {QStringLiteral("ŠĒĀŅ"), 8, QStringLiteral("ŠĒĀŅ")},
        {QStringLiteral("aŠ"), 2, QStringLiteral("a")},
        {decomposed, 2, QString()},
        {decomposed, 3, decomposed.left(2)},
        {QStringLiteral("\U0001F600x"), 3, QString()}, // a character outside the 16-bit plane: 4 bytes
        {QStringLiteral("abc"), 10, QStringLiteral("abc")},
    };
    for (const auto& c : cuts)
        EXPECT_EQ(Utf8Start(c.text, c.bytes), c.start) << c.text.toStdString() << " " << c.bytes;
}
