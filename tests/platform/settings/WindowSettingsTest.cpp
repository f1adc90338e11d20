// A window reads its settings when it opens and writes them back when it
// closes: only what it holds now other than the file gave it goes back. What
// it showed because the file was refused when it read, and what another
// program of the user's set meanwhile while the window left it alone, stay
// in the file.
#include "platform/settings/WindowSettings.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/QStringPrinting.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QSettings>

namespace {

using namespace kv::settings;

class WindowSettingsRule : public kv::test::SettingsTest {};

// The invoices window's way: a series (none when not kept), an order (its
// first one when not kept) and a number kept as text.
struct Shown {
    QString series;
    QString order;
    int lines = 0;

    QVariantMap values() const
    {
        return {{QStringLiteral("IzrakstOrder/Serija"), series},
                {QStringLiteral("IzrakstOrder/Kartiba"), order},
                {QStringLiteral("IzrakstOrder/Rindas"), lines}};
    }
};

Shown read(const WindowSettings& s)
{
    return {s.value(QStringLiteral("IzrakstOrder/Serija")).toString(),
            s.value(QStringLiteral("IzrakstOrder/Kartiba"), QStringLiteral("DATUMS")).toString(),
            s.value(QStringLiteral("IzrakstOrder/Rindas"), 10).toInt()};
}

TEST_F(WindowSettingsRule, OnlyWhatTheWindowChangedGoesBack)
{
    // settings larger than the limit below: a store cannot be opened under it
    const QByteArray before = "[GridSetup]\nTLogs.grdSaraksts=" + QByteArray(16 * 1024, 'A')
        + "\n\n[IzrakstOrder]\nKartiba=NUMURS\nRindas=3\nSerija=RS\n";
    const struct {
        const char* name;
        bool refusedAtReading;
        const char* otherKey; // another program's change while the window is open
        const char* otherValue;
        const char* series; // the window's at the end (nullptr: as shown)
        const char* order;  // the same
        const char* added;  // a value of a key the window never read
        QString seriesAfter, orderAfter, linesAfter, addedAfter;
        bool asItStood; // the file byte for byte
    } cases[] = {
        {"read and left alone", false, nullptr, nullptr, nullptr, nullptr, nullptr, "RS", "NUMURS", "3", {}, true},
        {"refused when read, then given back", true, nullptr, nullptr, nullptr, nullptr, nullptr, "RS", "NUMURS", "3", {},
         true},
        {"refused when read, the user typed a series", true, nullptr, nullptr, "RZ", nullptr, nullptr, "RZ", "NUMURS", "3",
         {}, false},
        {"another program set the series", false, "Serija", "RX", nullptr, nullptr, nullptr, "RX", "NUMURS", "3", {},
         false},
        {"another program set the number kept as text", false, "Rindas", "5", nullptr, nullptr, nullptr, "RS", "NUMURS",
         "5", {}, false},
        {"another program set the series, the user the order", false, "Serija", "RX", nullptr, "ISN", nullptr, "RX", "ISN",
         "3", {}, false},
        {"the user put back what was read", false, nullptr, nullptr, "RS", "NUMURS", nullptr, "RS", "NUMURS", "3", {},
         true},
        {"a value never read", false, nullptr, nullptr, nullptr, nullptr, "jauns", "RS", "NUMURS", "3", "jauns", false},
    };
    ASSERT_TRUE(makePrivateFolder(root()));
    const QString file = QDir(root()).filePath(QStringLiteral("Kolvara.ini"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writePrivateFile(file, before));
        std::optional<WindowSettings> window;
        if (c.refusedAtReading) {
            const kv::test::FileSizeLimit limit(8 * 1024);
            ASSERT_TRUE(limit.isSet());
            window.emplace();
        } else {
            window.emplace();
        }
        Shown shown = read(*window);
        if (c.refusedAtReading) {
            ASSERT_EQ(shown.series, QString()) << "the store was not refused";
        }
        window->applied(shown.values());
        if (c.otherKey) {
            Store other = kolvara();
            other->setValue(QStringLiteral("IzrakstOrder/") + QLatin1String(c.otherKey), QString::fromUtf8(c.otherValue));
            ASSERT_TRUE(other.sync());
        }
        if (c.series)
            shown.series = QString::fromUtf8(c.series);
        if (c.order)
            shown.order = QString::fromUtf8(c.order);
        QVariantMap values = shown.values();
        if (c.added)
            values.insert(QStringLiteral("IzrakstOrder/Jauns"), QString::fromUtf8(c.added));
        EXPECT_TRUE(window->save(values));

        const QSettings after(file, QSettings::IniFormat);
        EXPECT_EQ(after.value(QStringLiteral("IzrakstOrder/Serija")).toString(), c.seriesAfter);
        EXPECT_EQ(after.value(QStringLiteral("IzrakstOrder/Kartiba")).toString(), c.orderAfter);
        EXPECT_EQ(after.value(QStringLiteral("IzrakstOrder/Rindas")).toString(), c.linesAfter);
        EXPECT_EQ(after.value(QStringLiteral("IzrakstOrder/Jauns")).toString(), c.addedAfter);
        EXPECT_EQ(after.value(QStringLiteral("GridSetup/TLogs.grdSaraksts")).toByteArray().size(), 16 * 1024);
        if (c.asItStood) {
            EXPECT_EQ(kv::test::fileBytes(file), before) << "nothing changed, yet the file was written";
        }
    }
}

// A file that holds none of the window's settings yet (a first start) gets
// the window's own when it closes, changed or not, so the next start finds
// them; only where the file was refused does a value the window made up stay
// out of it.
TEST_F(WindowSettingsRule, AFirstCloseWritesTheWindowsOwnValues)
{
    ASSERT_TRUE(makePrivateFolder(root()));
    WindowSettings window;
    const Shown shown = read(window);
    window.applied(shown.values());
    ASSERT_TRUE(window.save(shown.values()));
    const QSettings after(QDir(root()).filePath(QStringLiteral("Kolvara.ini")), QSettings::IniFormat);
    EXPECT_EQ(after.value(QStringLiteral("IzrakstOrder/Kartiba")).toString(), QStringLiteral("DATUMS"));
    EXPECT_EQ(after.value(QStringLiteral("IzrakstOrder/Rindas")).toString(), QStringLiteral("10"));
    EXPECT_TRUE(after.contains(QStringLiteral("IzrakstOrder/Serija")));
}

// A change written once counts as the file's since: closing again writes
// nothing over what another program set afterwards.
TEST_F(WindowSettingsRule, WhatWasWrittenIsNotWrittenAgain)
{
    WindowSettings window;
    window.applied({{QStringLiteral("Arhivs/FailaVards"), QStringLiteral("vecais")}});
    ASSERT_TRUE(window.save({{QStringLiteral("Arhivs/FailaVards"), QStringLiteral("jaunais")}}));
    {
        Store other = kolvara();
        other->setValue(QStringLiteral("Arhivs/FailaVards"), QStringLiteral("cits"));
    }
    ASSERT_TRUE(window.save({{QStringLiteral("Arhivs/FailaVards"), QStringLiteral("jaunais")}}));
    EXPECT_EQ(kolvara()->value(QStringLiteral("Arhivs/FailaVards")).toString(), QStringLiteral("cits"));
}

} // namespace
