// A workbook the library finished is placed only once it reads back whole:
// however large its parts, and never when its zip does not read to its end
// or a part is no well-formed XML, which is told with its reason.
#include "platform/workbook/ReadBack.h"
#include "platform/workbook/XlsxWriter.h"
#include "support/FileBytes.h"
#include "support/Python3.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

class WorkbookReadBack : public kv::test::SettingsTest {};

// The workbook library keeps each text once, in one part of shared texts:
// 4,097 different texts of a cell's most (32,767 letters) make that part
// just over 128 MiB, the most a template's part may hold, in few cells.
TEST_F(WorkbookReadBack, AWorkbookWithAPartOver128MiBIsPlacedWhole)
{
    constexpr int kTexts = 4097;
    constexpr int kLength = 32767;
    const QString path = tempPath(QStringLiteral("liels.xlsx"));
    const auto text = [](int i) {
        const QString head = QStringLiteral("%1 Ābele ").arg(i, 5, 10, QChar(u'0'));
        return head + QString(kLength - head.size(), QChar(u'a' + i % 26));
    };
    {
        kv::workbook::XlsxWriter w(path);
        const int sheet = w.addSheet(QStringLiteral("STUDENTI"));
        ASSERT_GE(sheet, 0);
        for (int i = 0; i < kTexts; ++i)
            ASSERT_TRUE(w.writeText(sheet, i, 0, text(i))) << w.errorText().toStdString();
        ASSERT_TRUE(w.close()) << w.errorText().toStdString();
    }
    // python's zipfile checks every part's checksum; openpyxl reads the texts
    const QStringList read = kv::test::RunPython3(
        QStringLiteral("import sys, zipfile, openpyxl\n"
                       "z = zipfile.ZipFile(sys.argv[1])\n"
                       "print(z.testzip())\n"
                       "print(z.getinfo('xl/sharedStrings.xml').file_size > 128 * 1024 * 1024)\n"
                       "ws = openpyxl.load_workbook(sys.argv[1], read_only=True).active\n"
                       "cells = [r[0] for r in ws.iter_rows(values_only=True)]\n"
                       "print(len(cells), len(set(cells)), min(map(len, cells)), max(map(len, cells)))\n"
                       "print(cells[0][:12], cells[-1][:12], cells[-1][-1])\n"),
        {path});
    EXPECT_EQ(read, (QStringList{QStringLiteral("None"), QStringLiteral("True"),
                                 QStringLiteral("%1 %1 %2 %2").arg(kTexts).arg(kLength),
                                 QStringLiteral("00000 Ābele  04096 Ābele  o")}));
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// The checksum the zip's directory gives the part `name` changed: the part
// still unpacks as it was, and only its end finds it wrong.
QByteArray wrongChecksum(QByteArray bytes, const QByteArray& name)
{
    for (qsizetype at = bytes.indexOf("PK\x01\x02"); at >= 0; at = bytes.indexOf("PK\x01\x02", at + 4)) {
        if (bytes.mid(at + 46, name.size()) == name && bytes[at + 46 + name.size()] != '/') {
            bytes[at + 16] = char(bytes[at + 16] ^ 0x5A);
            return bytes;
        }
    }
    return {};
}

// A workbook the library finished that is spoiled afterwards (as the disk
// or anything else may leave it) is never taken as whole, and what is wrong
// is told, naming the workbook's place and the part, with the reader's own
// words: the private folder here has room, so no system's reason is found.
TEST_F(WorkbookReadBack, AWorkbookThatDoesNotReadWholeIsToldWithItsReason)
{
    const QString sound = tempPath(QStringLiteral("vesels.xlsx"));
    {
        kv::workbook::XlsxWriter w(sound);
        const int sheet = w.addSheet(QStringLiteral("STUDENTI"));
        for (int r = 0; r < 200; ++r)
            ASSERT_TRUE(w.writeText(sheet, r, 0, QStringLiteral("Ābele Jānis %1").arg(r)));
        ASSERT_TRUE(w.close()) << w.errorText().toStdString();
    }
    const QString target = tempPath(QStringLiteral("izvade/saraksts.xlsx"));
    const QString folder = tempPath(QStringLiteral("darba"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = QDir(folder).filePath(QStringLiteral("darbgramata"));
    const QByteArray bytes = kv::test::fileBytes(sound);
    ASSERT_TRUE(bytes.startsWith("PK"));

    const struct {
        const char* what;
        std::function<void()> spoil;
        std::optional<QString> said;
    } cases[] = {
        {"whole", [&] { writeBytes(file, bytes); }, std::nullopt},
        {"a part whose checksum is wrong at its end",
         [&] {
             const QByteArray spoilt = wrongChecksum(bytes, "xl/worksheets/sheet1.xml");
             ASSERT_FALSE(spoilt.isEmpty());
             writeBytes(file, spoilt);
         },
         QStringLiteral("Failu \"%1\" neizdevās ierakstīt: darbgrāmatas daļa xl/worksheets/sheet1.xml nenolasās "
                        "līdz galam (CRC error) !!!")
             .arg(target)},
        {"the zip cut short", [&] { writeBytes(file, bytes.left(bytes.size() - 200)); },
         QStringLiteral("Failu \"%1\" neizdevās ierakstīt: darbgrāmata nav nolasāma (Not a zip archive) !!!").arg(target)},
        {"a part that is no well-formed XML",
         [&] {
             QFile::remove(file);
             EXPECT_EQ(kv::test::RunPython3(
                           QStringLiteral("import sys, zipfile\n"
                                          "src = zipfile.ZipFile(sys.argv[1])\n"
                                          "with zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED) as dst:\n"
                                          "    for n in src.namelist():\n"
                                          "        data = src.read(n)\n"
                                          "        dst.writestr(n, data[:len(data) // 2] if n == 'xl/sharedStrings.xml' "
                                          "else data)\n"),
                           {sound, file}),
                       QStringList{QString()});
         },
         QStringLiteral("Failu \"%1\" neizdevās ierakstīt: darbgrāmatas daļa xl/sharedStrings.xml nav pareizi "
                        "veidota (Priekšlaicīgas dokumenta beigas) !!!")
             .arg(target)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.spoil();
        EXPECT_EQ(kv::workbook::notWholeText(file, target, folder), c.said);
        // the reading leaves nothing of its own in the folder
        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{QStringLiteral("darbgramata")});
    }
}

} // namespace
