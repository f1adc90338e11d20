// The grid model's texts and keys, the binder's reading of typed values, and
// the progress interface.
#include "core/ValueItems.h"
#include "core/ui/DateField.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/Progress.h"
#include "core/ui/RecordBinder.h"
#include "platform/db/Query.h"
#include "support/QStringPrinting.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QPointer>
#include <QProgressDialog>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>

using namespace kv::ui;
using kv::core::Record;
using kv::core::RecordStore;
using kv::core::TableDef;
using kv::core::ColumnDef;
using kv::core::AuditColumns;

namespace {

kv::db::RowSet sampleRows()
{
    kv::db::RowSet rs;
    rs.columns = {"ISN", "GNOS", "KODS", "KP", "DAT", "IZVELE"};
    rs.rows = {
        {7, "Zariņš", "B2", 4.5, QDate(2024, 3, 5), 2},
        {3, "ābele", "A1", QVariant(), QVariant(), QVariant()},
        {9, "Ābols", "Zx", 12.0, QDate(2001, 12, 31), 1},
    };
    return rs;
}

TEST(RowSetModelTest, TextsFormatsAndKeys)
{
    RowSetModel m;
    m.setColumns({{"Nosaukums", "GNOS"},
                  {"Kp", "KP", AlignRight, CellFormat::Fixed2},
                  {"Datums", "DAT", AlignLeft, CellFormat::Date},
                  {"Izvēle", "IZVELE", AlignLeft, CellFormat::Text,
                   [](const QVariant& v) { return v.toInt() == 2 ? QStringLiteral("Izvēles") : QString(); }},
                  {"Nav tāda", "MISSING"}});
    m.setRows(sampleRows());
    ASSERT_EQ(m.rowCount(), 3);
    EXPECT_EQ(m.data(m.index(0, 1)).toString(), "4.50");
    EXPECT_EQ(m.data(m.index(1, 1)).toString(), "");
    EXPECT_EQ(m.data(m.index(0, 2)).toString(), "05.03.2024");
    EXPECT_EQ(m.data(m.index(0, 3)).toString(), "Izvēles");
    EXPECT_EQ(m.data(m.index(1, 3)).toString(), "");
    EXPECT_EQ(m.data(m.index(0, 4)).toString(), "");
    EXPECT_EQ(m.data(m.index(2, 0), KeyRole).toInt(), 9);
    EXPECT_EQ(m.data(m.index(0, 1), Qt::TextAlignmentRole).toInt(), int(AlignRight));
    EXPECT_EQ(m.headerData(1, Qt::Horizontal).toString(), "Kp");
    EXPECT_EQ(m.indexOfKey(3).row(), 1);
    EXPECT_FALSE(m.indexOfKey(4).isValid());
}

// A control character in a value (a line feed, 0x01, a vertical tab, a tab)
// shows as the blank printouts give it, in a computed text too; what an
// editor starts from and compares with is the value as it stands.
TEST(RowSetModelTest, ControlCharactersShowAsBlanksAndEditorsGetTheValue)
{
    kv::db::RowSet rs;
    rs.columns = {"ISN", "GNOS", "KODS"};
    rs.rows = {
        {1, QStringLiteral("Ozola\nAnna"), QStringLiteral("A\x01" "B\vC")},
        {2, QStringLiteral("Bērziņa\r\nIlze\tB"), QStringLiteral("Kods")},
    };
    KeyedGrid g;
    g.setColumns({{"Nosaukums", "GNOS"},
                  {"Kods", "KODS"},
                  {"Abi", "KODS", AlignLeft, CellFormat::Text, [](const QVariant& v) { return v.toString() + u'\n'; }}});
    g.setEditableFields({"GNOS"});
    g.setRows(rs, 1);
    const struct {
        int key;
        int column;
        QString shown;
        QString edited;
    } cases[] = {
        {1, 0, QStringLiteral("Ozola Anna"), QStringLiteral("Ozola\nAnna")},
        {1, 1, QStringLiteral("A B C"), QStringLiteral("A\x01" "B\vC")},
        {1, 2, QStringLiteral("A B C "), QStringLiteral("A\x01" "B\vC\n")},
        {2, 0, QStringLiteral("Bērziņa  Ilze B"), QStringLiteral("Bērziņa\r\nIlze\tB")},
    };
    for (const auto& c : cases) {
        const QModelIndex cell = g.rows()->index(g.rows()->indexOfKey(c.key).row(), c.column);
        EXPECT_EQ(cell.data(Qt::DisplayRole).toString(), c.shown) << c.key << ' ' << c.column;
        EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), c.shown) << c.key << ' ' << c.column;
        EXPECT_EQ(cell.data(Qt::EditRole).toString(), c.edited) << c.key << ' ' << c.column;
    }

    // an editor opened and left as it was hands nothing over; a typed text goes as typed
    QStringList handedOver;
    QObject::connect(&g, &KeyedGrid::cellEdited, [&](int, const QString&, const QString& text) { handedOver << text; });
    const QModelIndex name = g.cellOf(1, "GNOS");
    EXPECT_FALSE(g.rows()->setData(name, QStringLiteral("Ozola\nAnna")));
    EXPECT_TRUE(g.rows()->setData(name, QStringLiteral("Ozola Anna")));
    EXPECT_EQ(handedOver, QStringList{QStringLiteral("Ozola Anna")});
}

TEST(RowSetModelTest, PrefixSearchTriesEachFieldOverTheWholeListCaseSensitively)
{
    RowSetModel m;
    m.setColumns({{"Nosaukums", "GNOS"}});
    m.setRows(sampleRows());
    struct Case {
        QStringList fields;
        const char* prefix;
        int key; // 0: none
    } cases[] = {
        {{"GNOS"}, "Ā", 9},
        {{"GNOS"}, "ā", 3},
        {{"GNOS"}, "z", 0},     // case matters
        {{"GNOS", "KODS"}, "Z", 7}, // the first field wins before the second is tried
        {{"GNOS", "KODS"}, "A1", 3},
        {{"GNOS"}, "Zariņš\b", 0}, // a backspace character is never part of a name
    };
    for (const Case& c : cases)
        EXPECT_EQ(m.keyOf(m.findPrefix(c.fields, QString::fromUtf8(c.prefix))), c.key) << c.prefix;
}

TEST(KeyedGridTest, KeepsTheRowByKeyAcrossReloadsAndNamesTheNeighbour)
{
    KeyedGrid g;
    g.setColumns({{"Nosaukums", "GNOS"}});
    int notified = 0;
    QObject::connect(&g, &KeyedGrid::currentKeyChanged, [&](int) { ++notified; });
    EXPECT_FALSE(g.setRows(sampleRows(), 0));
    EXPECT_EQ(g.currentKey(), 7);
    EXPECT_TRUE(g.selectKey(9));
    EXPECT_EQ(g.neighbourKey(), 3); // the last row's neighbour is the one before
    kv::db::RowSet reordered = sampleRows();
    std::swap(reordered.rows[0], reordered.rows[2]);
    EXPECT_TRUE(g.setRows(reordered, 9));
    EXPECT_EQ(g.currentKey(), 9);
    EXPECT_EQ(g.currentValue("KODS").toString(), "Zx");
    EXPECT_FALSE(g.setRows(sampleRows(), 1234));
    EXPECT_EQ(g.currentKey(), 7);
    g.clearRows();
    EXPECT_EQ(g.currentKey(), 0);
    EXPECT_GE(notified, 4);

    int chosen = -1;
    QObject::connect(&g, &KeyedGrid::chosen, [&](int k) { chosen = k; });
    g.setRows(sampleRows(), 3);
    QTest::keyClick(&g, Qt::Key_Return);
    EXPECT_EQ(chosen, 3);
    g.moveBy(9);
    EXPECT_EQ(g.currentKey(), 9);
    g.moveBy(-9);
    EXPECT_EQ(g.currentKey(), 7);
}

// Rows read anew keep the rows the user ticked (by their keys) and the
// current row: those another workstation deleted drop out, rows that came
// are not ticked, and the ticks go only where the cursor is sent to another
// row still listed (as a click there would). The same in a grid of one row
// at a time.
TEST(KeyedGridTest, RowsReadAnewKeepTheUsersTicks)
{
    const auto rows = [](QList<int> keys, QStringList columns = {"ISN", "GNOS"}) {
        kv::db::RowSet rs;
        rs.columns = std::move(columns);
        for (const int key : keys) {
            QVariantList row{key, QStringLiteral("Rinda %1").arg(key)};
            while (row.size() < rs.columns.size())
                row << QVariant();
            rs.rows << row;
        }
        return rs;
    };
    const QList<int> first = {1, 2, 3, 4, 5, 6};
    struct Case {
        const char* name;
        QAbstractItemView::SelectionMode mode;
        kv::db::RowSet after;
        int key; // the row asked for (0: none)
        QList<int> ticked;
        int current;
    } cases[] = {
        {"the same rows", QAbstractItemView::ExtendedSelection, rows(first), 5, {2, 4, 5}, 5},
        {"no row asked for: the first", QAbstractItemView::ExtendedSelection, rows(first), 0, {1}, 1},
        {"a ticked row deleted, one added, another order", QAbstractItemView::ExtendedSelection,
         rows({6, 5, 7, 3, 2, 1}), 5, {5, 2}, 5},
        {"the current row deleted", QAbstractItemView::ExtendedSelection, rows({1, 2, 3, 4, 6}), 5, {2, 4}, 1},
        {"every ticked row deleted", QAbstractItemView::ExtendedSelection, rows({1, 3, 6}), 5, {1}, 1},
        {"rows of another shape", QAbstractItemView::ExtendedSelection, rows(first, {"ISN", "GNOS", "KODS"}), 5,
         {2, 4, 5}, 5},
        {"the cursor sent to another row", QAbstractItemView::ExtendedSelection, rows(first), 3, {3}, 3},
        {"one row at a time", QAbstractItemView::SingleSelection, rows(first), 5, {5}, 5},
        {"one row at a time, its row deleted", QAbstractItemView::SingleSelection, rows({1, 2, 3}), 5, {1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyedGrid g;
        g.setSelectionMode(c.mode);
        g.setColumns({{"Nosaukums", "GNOS"}});
        g.setRows(rows(first), 1);
        g.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
        // ticked as the user ticks: a click, then Ctrl and a click on each further row
        const auto click = [&](int key, Qt::KeyboardModifiers mod) {
            QTest::mouseClick(g.viewport(), Qt::LeftButton, mod, g.visualRect(g.cellOf(key, "GNOS")).center());
        };
        if (c.mode == QAbstractItemView::ExtendedSelection) {
            click(2, Qt::NoModifier);
            click(4, Qt::ControlModifier);
            click(5, Qt::ControlModifier);
            ASSERT_EQ(g.selectedKeys(), (QList<int>{2, 4, 5}));
        } else {
            click(5, Qt::NoModifier);
        }
        ASSERT_EQ(g.currentKey(), 5);

        g.setRows(c.after, c.key);
        QList<int> expected = c.ticked;
        std::sort(expected.begin(), expected.end(), [&](int a, int b) {
            return g.rows()->indexOfKey(a).row() < g.rows()->indexOfKey(b).row();
        });
        EXPECT_EQ(g.selectedKeys(), expected);
        EXPECT_EQ(g.currentKey(), c.current);
    }
}

// Rows read anew while a view holds a cell of them (a key moving on from
// it, an editor open on it): whatever changed around it, the view's hold
// and the open editor stay on the row with the same key, its values shown
// as read now; a hold on a row that is gone is let go.
TEST(RowSetModelTest, RowsReadAnewKeepAViewsHoldOnEachKey)
{
    const auto rows = [](std::initializer_list<std::pair<int, const char*>> keyed) {
        kv::db::RowSet rs;
        rs.columns = {"ISN", "GNOS"};
        for (const auto& [key, name] : keyed)
            rs.rows << QVariantList{key, QString::fromUtf8(name)};
        return rs;
    };
    struct Case {
        const char* name;
        kv::db::RowSet after;
        int row;          // where the row of key 3 stands now; -1: gone
        const char* text; // what its cell shows then
    } cases[] = {
        {"values changed", rows({{7, "Zariņš"}, {3, "Ābele"}, {9, "Ābols"}}), 1, "Ābele"},
        {"a row come before", rows({{1, "Auziņa"}, {7, "Zariņš"}, {3, "ābele"}, {9, "Ābols"}}), 2, "ābele"},
        {"a row gone before", rows({{3, "ābele"}, {9, "Ābols"}}), 0, "ābele"},
        {"rows come and gone after", rows({{7, "Zariņš"}, {3, "ābele"}, {4, "Bērziņa"}, {5, "Cers"}}), 1, "ābele"},
        {"order turned round", rows({{9, "Ābols"}, {3, "ābele"}, {7, "Zariņš"}}), 1, "ābele"},
        {"all in a new order", rows({{3, "ābele"}, {9, "Ābols"}, {7, "Zariņš"}, {2, "Ozola"}}), 0, "ābele"},
        {"its row gone", rows({{7, "Zariņš"}, {9, "Ābols"}}), -1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RowSetModel m;
        m.setColumns({{"Nosaukums", "GNOS"}});
        m.setEditableFields({"GNOS"});
        m.setRows(rows({{7, "Zariņš"}, {3, "ābele"}, {9, "Ābols"}}));
        QTableView view;
        view.setModel(&m);
        view.show();
        const QPersistentModelIndex held = m.index(1, 0);
        view.setCurrentIndex(held);
        view.edit(held);
        ASSERT_NE(view.indexWidget(held), nullptr);

        // whatever a view asks while the rows move, each row shows its own texts
        QStringList mismatched;
        const auto check = [&] {
            for (int r = 0; r < m.rowCount(); ++r)
                if (m.data(m.index(r, 0)).toString() != m.valueOf(m.index(r, 0), "GNOS").toString())
                    mismatched << m.data(m.index(r, 0)).toString();
        };
        QObject::connect(&m, &RowSetModel::layoutChanged, &view, check);
        QObject::connect(&m, &RowSetModel::rowsInserted, &view, check);
        QObject::connect(&m, &RowSetModel::rowsRemoved, &view, check);
        m.setRows(c.after);
        EXPECT_TRUE(mismatched.isEmpty()) << mismatched.join(", ").toStdString();
        ASSERT_EQ(m.rowCount(), c.after.size());
        for (int r = 0; r < m.rowCount(); ++r)
            EXPECT_EQ(m.keyOf(m.index(r, 0)), c.after.rows[r].value(0).toInt()) << r;
        if (c.row < 0) {
            EXPECT_FALSE(held.isValid());
            continue;
        }
        EXPECT_EQ(held.row(), c.row);
        EXPECT_EQ(view.currentIndex(), m.index(c.row, 0));
        EXPECT_EQ(m.data(held).toString(), QString::fromUtf8(c.text));
        auto* editor = qobject_cast<QLineEdit*>(view.indexWidget(held));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.text));
    }
}

TEST(KeyedGridTest, ColumnsShowTheirTitlesAndTheFirstRowsWidenThemOnce)
{
    const QString longName = QStringLiteral("Programmēšanas inženieris ar ļoti garu nosaukumu");
    const QString endless = QString(300, QChar(u'Ž'));
    kv::db::RowSet rs;
    rs.columns = {"ISN", "GNOS", "KODS", "NOTE"};
    rs.rows = {{1, longName, "A", endless}, {2, endless, "B", "x"}};
    const auto textWidth = [](const KeyedGrid& g, const QString& t) { return g.fontMetrics().horizontalAdvance(t); };

    KeyedGrid g;
    g.setColumns({{"Studiju programmas nosaukums", "GNOS"}, {"K", "KODS"}, {"Piezīme", "NOTE"}});
    QHeaderView* h = g.horizontalHeader();
    EXPECT_GE(h->sectionSize(0), textWidth(g, "Studiju programmas nosaukums"));
    g.setRows(rs);
    // widened to its texts but never beyond a screenful
    EXPECT_GE(h->sectionSize(0), std::min(textWidth(g, longName), 320));
    EXPECT_LE(h->sectionSize(0), 320);
    EXPECT_LT(h->sectionSize(1), 100 + 1); // a short code keeps the standard width

    // a width the user (or a saved layout) set stays as it is
    h->resizeSection(0, 77);
    g.setRows(rs);
    EXPECT_EQ(h->sectionSize(0), 77);
    KeyedGrid restored;
    restored.setColumns({{"Studiju programmas nosaukums", "GNOS"}, {"K", "KODS"}, {"Piezīme", "NOTE"}});
    restored.horizontalHeader()->resizeSection(0, 90);
    restored.setRows(rs);
    EXPECT_EQ(restored.horizontalHeader()->sectionSize(0), 90);
}

// A grid already on screen, its viewport showing a few rows: the widest
// text counts wherever it is in the list, and a layout set before the first
// show is left alone by it.
TEST(KeyedGridTest, ColumnsFitEveryRowReadAndTheSortedHeadingIsMarked)
{
    const QString longName = QStringLiteral("Rīgas Valsts tehnikuma programmēšanas nodaļa");
    kv::db::RowSet rs;
    rs.columns = {"ISN", "GNOS", "KODS", "NOTE"};
    for (int i = 1; i <= 200; ++i)
        rs.rows << QVariantList{i, i == 180 ? longName : QStringLiteral("Īss"), QStringLiteral("K%1").arg(i), "x"};
    const QList<GridColumn> cols = {{"Nos.", "GNOS"}, {"Kods", "KODS"}, {"Piezīme", "NOTE"}};

    KeyedGrid g;
    g.setColumns(cols);
    g.resize(500, 120);
    g.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&g));
    g.setRows(rs);
    QHeaderView* h = g.horizontalHeader();
    EXPECT_GE(h->sectionSize(0), g.fontMetrics().horizontalAdvance(longName)) << h->sectionSize(0);
    EXPECT_LE(h->sectionSize(0), 320);

    KeyedGrid kept;
    kept.setColumns(cols);
    kept.setRows(rs);
    kept.horizontalHeader()->resizeSection(0, 66); // a saved layout
    kept.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&kept));
    kept.setRows(rs);
    EXPECT_EQ(kept.horizontalHeader()->sectionSize(0), 66);

    // the sort indicator: on the column of the field, none for a field no column shows
    struct Case {
        const char* field;
        bool shown;
        int section;
    } cases[] = {{"KODS", true, 1}, {"kods", true, 1}, {"", false, -1}, {"PERS_KODS", false, -1}, {"GNOS", true, 0}};
    for (const Case& c : cases) {
        g.markSorted(c.field);
        EXPECT_EQ(h->isSortIndicatorShown(), c.shown) << c.field;
        if (c.shown) {
            EXPECT_EQ(h->sortIndicatorSection(), c.section) << c.field;
            EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder) << c.field;
        }
    }
    // a click on a heading with no sorting behind it does not move or flip the indicator
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 4, 4));
    EXPECT_EQ(h->sortIndicatorSection(), 0);
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder);
    EXPECT_EQ(g.sortedField(), "GNOS");
}

// Rows read anew leave the cursor where the user is typing: a cell's editor
// stays open (showing its row as read now) and hands nothing over before it
// is left, a filter line keeps the focus and its text. Only where the open
// editor went with the old rows (rows of another shape, not put in place by
// their keys) does the grid take the cursor back, instead of it going on to
// the next field of the window.
TEST(KeyedGridTest, RowsReadAnewLeaveTheCursorWhereTheUserTypes)
{
    const auto rows = [](QStringList columns) {
        kv::db::RowSet rs;
        rs.columns = std::move(columns);
        const std::pair<int, const char*> keyed[] = {{7, "Zariņš"}, {3, "ābele"}, {9, "Ābols"}};
        for (const auto& [key, name] : keyed) {
            QVariantList row{key, QString::fromUtf8(name)};
            while (row.size() < rs.columns.size())
                row << QVariant();
            rs.rows << row;
        }
        return rs;
    };
    enum class Typing { Cell, Filter };
    enum class Focus { Editor, Grid, Filter };
    struct Case {
        const char* name;
        Typing typing;
        kv::db::RowSet after;
        Focus focus;
    } cases[] = {
        {"a cell, the same rows", Typing::Cell, rows({"ISN", "GNOS"}), Focus::Editor},
        {"a cell, rows of another shape", Typing::Cell, rows({"ISN", "GNOS", "KODS"}), Focus::Grid},
        {"the filter", Typing::Filter, rows({"ISN", "GNOS"}), Focus::Filter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* filter = new QLineEdit(&window);
        auto* g = new KeyedGrid(&window);
        auto* next = new QLineEdit(&window); // where the cursor would go on
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(filter);
        layout->addWidget(g);
        layout->addWidget(next);
        g->setColumns({{"Nosaukums", "GNOS"}});
        g->setEditableFields({"GNOS"});
        g->setRows(rows({"ISN", "GNOS"}), 3);
        int handedOver = 0;
        QObject::connect(g, &KeyedGrid::cellEdited, [&] { ++handedOver; });
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        const QModelIndex cell = g->cellOf(3, "GNOS");
        QPointer<QLineEdit> editor; // gone when the grid closed it
        if (c.typing == Typing::Cell) {
            g->setFocus(Qt::MouseFocusReason);
            g->edit(cell);
            editor = qobject_cast<QLineEdit*>(g->indexWidget(cell));
            ASSERT_NE(editor.data(), nullptr);
            editor->selectAll();
            QTest::keyClicks(editor.data(), QStringLiteral("Abel"));
        } else {
            filter->setFocus(Qt::MouseFocusReason);
            QTest::keyClicks(filter, QStringLiteral("Zar"));
        }
        ASSERT_EQ(QApplication::focusWidget(), c.typing == Typing::Cell ? static_cast<QWidget*>(editor.data()) : filter);

        g->setRows(c.after, 3);
        QApplication::processEvents();
        EXPECT_EQ(g->currentKey(), 3);
        EXPECT_EQ(handedOver, 0);
        switch (c.focus) {
        case Focus::Editor:
            EXPECT_EQ(g->indexWidget(g->cellOf(3, "GNOS")), editor.data());
            EXPECT_TRUE(editor && editor->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), editor.data());
            break;
        case Focus::Grid:
            EXPECT_EQ(QApplication::focusWidget(), g);
            break;
        case Focus::Filter:
            EXPECT_EQ(QApplication::focusWidget(), filter);
            EXPECT_EQ(filter->text(), "Zar");
            EXPECT_EQ(filter->cursorPosition(), 3);
            break;
        }
    }
}

TEST(RecordBinderTest, ValuesGoBackAsTyped)
{
    QLineEdit text, number, integer;
    kv::ui::DateField date;
    QCheckBox untouched, toggled, kept;
    QComboBox key, typed;
    typed.setEditable(true);
    typed.addItems({"0", "1", "2", ""});
    key.addItem("Pirmā", 10);
    key.addItem("Otrā", 20);
    QButtonGroup group;
    QRadioButton r0, r1;
    group.addButton(&r0, 0);
    group.addButton(&r1, 1);

    RecordBinder b;
    b.text(&text, "GNOS", 5);
    b.number(&number, "KP", "Kredītpunkti", 2);
    b.integer(&integer, "NR", "Numurs");
    b.date(&date, "DAT");
    b.flag(&untouched, "F1");
    b.flag(&toggled, "F2");
    b.flag(&kept, "F3");
    b.comboKey(&key, "ISP");
    b.comboInteger(&typed, "SEM", "Semestris");
    b.choice(&group, "IZV");
    EXPECT_EQ(text.maxLength(), 5);
    EXPECT_EQ(b.widget("KP"), &number);
    EXPECT_EQ(number.objectName(), "KP");

    Record r{{"GNOS", QVariant()}, {"KP", 3.5}, {"NR", QVariant()}, {"DAT", QDate(2024, 2, 29)}, {"F1", QVariant()},
             {"F2", QVariant()}, {"F3", "T"}, {"ISP", 99}, {"SEM", 0}, {"IZV", 1}};
    b.fill(r);
    EXPECT_EQ(number.text(), "3.50");
    EXPECT_EQ(date.text(), "29.02.2024");
    EXPECT_TRUE(kept.isChecked());
    EXPECT_EQ(key.currentIndex(), -1); // 99 is not offered
    EXPECT_EQ(typed.currentText(), "0");
    EXPECT_TRUE(r1.isChecked());

    toggled.click();
    toggled.click();
    number.setText("12,5");
    integer.setText("");
    Record out = r;
    QString message;
    EXPECT_TRUE(b.collect(out, &message).isEmpty()) << message.toStdString();
    EXPECT_FALSE(out["GNOS"].isValid());
    EXPECT_DOUBLE_EQ(out["KP"].toDouble(), 12.5);
    EXPECT_FALSE(out["NR"].isValid());
    EXPECT_EQ(out["DAT"].toDate(), QDate(2024, 2, 29));
    EXPECT_FALSE(out["F1"].isValid()); // never touched: stays without a value
    EXPECT_EQ(out["F2"].toString(), "F"); // ticked and cleared again
    EXPECT_EQ(out["F3"].toString(), "T");
    EXPECT_EQ(out["ISP"].toInt(), 99); // kept although the list lacks it
    EXPECT_EQ(out["SEM"].toInt(), 0);
    EXPECT_EQ(out["IZV"].toInt(), 1);

    date.setText("31.02.2024");
    number.setText("x");
    EXPECT_EQ(b.collect(out, &message), "KP"); // the first control that does not read
    EXPECT_EQ(message, "Kredītpunkti: \"x\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!");
    number.setText("");
    EXPECT_EQ(b.collect(out, &message), "DAT");
    EXPECT_EQ(message, "Nav korekts datums !!!");
    date.clear();
    EXPECT_TRUE(b.collect(out).isEmpty());
    EXPECT_FALSE(out["DAT"].isValid());
}

// A combo box filled from the database shows each value with its control
// characters as blanks, one line tall; the value a record holds finds its
// item, and what goes back is the value as stored (or as typed).
TEST(RecordBinderTest, ComboItemsShowValuesBlankedAndHandBackTheStoredOnes)
{
    const QString ozola = QStringLiteral("Ozola\nKalna"), code = QStringLiteral("A\x01" "B\vC");
    for (const bool editable : {false, true}) {
        SCOPED_TRACE(editable ? "editable" : "a list");
        QComboBox box;
        box.setEditable(editable);
        kv::core::AddValueItems(&box, {QStringLiteral("Plain"), ozola, code});
        RecordBinder b;
        b.comboText(&box, "GNOS");
        EXPECT_EQ(box.itemText(1), QStringLiteral("Ozola Kalna"));
        EXPECT_EQ(box.itemText(2), QStringLiteral("A B C"));
        EXPECT_EQ(box.view()->sizeHintForRow(1), box.view()->sizeHintForRow(0));

        const struct {
            QString stored;
            int chosen;         // the item the user then picks, or -1
            QString typed;      // typed over it instead, when not empty
            int shownIndex;
            QString shown;
            QString handedBack;
        } cases[] = {
            {ozola, -1, {}, 1, QStringLiteral("Ozola Kalna"), ozola},
            {QStringLiteral("Plain"), 2, {}, 2, QStringLiteral("A B C"), code},
        };
        for (const auto& c : cases) {
            const Record r{{"GNOS", c.stored}};
            b.fill(r);
            if (c.chosen >= 0)
                box.setCurrentIndex(c.chosen);
            EXPECT_EQ(box.currentIndex(), c.shownIndex);
            EXPECT_EQ(box.currentText(), c.shown);
            Record out = r;
            EXPECT_TRUE(b.collect(out).isEmpty());
            EXPECT_EQ(out["GNOS"].toString(), c.handedBack);
        }
        if (editable) {
            // a text typed over the chosen item is taken as typed
            box.setEditText(QStringLiteral("Ozola Kalna"));
            box.lineEdit()->setText(QStringLiteral("Ozola Kalne"));
            Record out{{"GNOS", ozola}};
            EXPECT_TRUE(b.collect(out).isEmpty());
            EXPECT_EQ(out["GNOS"].toString(), QStringLiteral("Ozola Kalne"));
        }
    }
}

// A number field counts for its value once typed in, whatever its text; one
// not typed in keeps the stored value exactly. An amount left empty is
// refused by a save, never taken as 0, but is no change of its own.
TEST(RecordBinderTest, ATypedNumberCountsForItsValueAnUntouchedOneStaysAsStored)
{
    QLineEdit price, quantity, credits;
    RecordBinder b;
    b.amount(&price, "CENA", kv::core::PriceField("Cena bez PVN"), 2);
    b.amount(&quantity, "DAUDZUMS", kv::core::QuantityField("Daudzums"), 2);
    b.number(&credits, "KP", "Kredītpunkti", 2);
    const QVariant hidden = QVariant::fromValue(kv::db::ScaledInt{3504132, 6});
    const Record r{{"CENA", hidden}, {"DAUDZUMS", QVariant()}, {"KP", 2.125}};
    auto units = [](const QVariant& v) {
        const auto x = v.value<kv::db::ScaledInt>();
        return std::pair<qint64, int>(x.units, x.scale);
    };
    b.fill(r);
    ASSERT_EQ(price.text(), "3.50");
    ASSERT_EQ(credits.text(), "2.13");

    // not typed in: as stored, hidden digits and all
    Record out = r;
    QString message;
    EXPECT_TRUE(b.collect(out, &message).isEmpty()) << message.toStdString();
    EXPECT_EQ(units(out["CENA"]), std::make_pair(qint64(3504132), 6));
    EXPECT_DOUBLE_EQ(out["KP"].toDouble(), 2.125);
    EXPECT_FALSE(out["DAUDZUMS"].isValid()); // empty, but no change of its own
    // a save refuses the empty amount with its field
    EXPECT_EQ(b.emptyAmount(&message), "DAUDZUMS");
    EXPECT_EQ(message, "Daudzums: nav norādīts skaitlis !!!");

    // typed over as shown: the value typed
    price.selectAll();
    QTest::keyClicks(&price, "3.50");
    credits.selectAll();
    QTest::keyClicks(&credits, "2.13");
    quantity.setText("2"); // the window's own change counts too
    EXPECT_TRUE(b.collect(out, &message).isEmpty()) << message.toStdString();
    EXPECT_TRUE(b.emptyAmount().isEmpty());
    EXPECT_EQ(units(out["CENA"]), std::make_pair(qint64(3500000), 6));
    EXPECT_DOUBLE_EQ(out["KP"].toDouble(), 2.13);
    EXPECT_EQ(units(out["DAUDZUMS"]), std::make_pair(qint64(20000), 4));

    // filled again: untouched once more
    b.fill(r);
    EXPECT_TRUE(b.collect(out, &message).isEmpty());
    EXPECT_EQ(units(out["CENA"]), std::make_pair(qint64(3504132), 6));
    // typed to empty: a change, refused by a save
    price.selectAll();
    QTest::keyClick(&price, Qt::Key_Delete);
    EXPECT_TRUE(b.collect(out, &message).isEmpty());
    EXPECT_FALSE(out["CENA"].isValid());
    EXPECT_EQ(b.emptyAmount(&message), "CENA");
    EXPECT_EQ(message, "Cena bez PVN: nav norādīts skaitlis !!!");
}

TEST(ProgressTest, ADialogReportsTheCancel)
{
    DialogProgress p(nullptr, "Imports");
    p.start(3);
    EXPECT_TRUE(p.step("1"));
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* pd = qobject_cast<QProgressDialog*>(w))
            pd->cancel();
    EXPECT_FALSE(p.step("2"));
    NullProgress n;
    n.start(1);
    EXPECT_TRUE(n.step("x"));
}

} // namespace
