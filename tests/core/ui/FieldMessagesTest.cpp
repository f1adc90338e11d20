// A number that does not read is refused with the reader's reason naming
// the field, a date with "Nav korekts datums !!!", and the field they are
// about has the focus with its text selected once the message is answered,
// so the clerk sees which one.
#include "core/ui/DateField.h"
#include "core/ui/RecordEditor.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace kv::ui;
using kv::core::AuditColumns;
using kv::core::ColumnDef;
using kv::core::TableDef;

namespace {

// Each case builds a fresh editor over this table definition, types one unreadable value among
// readable ones and clicks the save button. The editor's constructor ties its controls to columns
// through binder(), and the test reaches the same controls through the public pointers. It then
// checks the message, the focus, the selected text and that no row was written.
const TableDef kSemesters{QStringLiteral("N_SEMESTRI"),
                          QList<ColumnDef>{{"ISN"}, {"GNOS", 250}, {"SEMESTRIS"}, {"DATUMS_NO"}, {"DATUMS_LIDZ"}}
                              + AuditColumns()};

class SemesterEditor : public RecordEditor {
public:
    explicit SemesterEditor(QWidget* parent)
        : RecordEditor(EditorSpec{&kSemesters}, QString(), parent)
    {
        auto* f = new QFormLayout(body());
        name = new QLineEdit;
        binder().text(name, "GNOS", 250);
        f->addRow("Nosaukums", name);
        number = new QComboBox;
        // Lets a text outside the list, such as "otrais", be entered; without it lineEdit() is
        // null and the test could not read the selection.
        number->setEditable(true);
        number->addItems({"1", "2"});
        // The last argument is the name that opens the refusal, as in "Semestris: ..."; the dates
        // are bound without one.
        binder().comboInteger(number, "SEMESTRIS", "Semestris");
        f->addRow("Semestris", number);
        from = new DateField;
        binder().date(from, "DATUMS_NO");
        f->addRow("No", from);
        to = new DateField;
        binder().date(to, "DATUMS_LIDZ");
        f->addRow("Līdz", to);
    }
    QLineEdit* name;
    QComboBox* number;
    DateField* from;
    DateField* to;
};

class FieldMessages : public kv::test::DbTest {};

TEST_F(FieldMessages, TheFieldAtFaultHasTheFocusWithItsTextSelected)
{
    // One fault per case: "otrais" goes with a real date, and 31.02.2025 with the readable number
    // 2, so exactly one message is due.
    struct Case {
        const char* what;
        QString number;
        QString to;
        const char* message;
        const char* field; // which control
        QString selected;
    } cases[] = {
        {"a semester number that is no number", "otrais", "30.06.2025",
         "Semestris: \"otrais\" nav skaitlis (atļauti tikai cipari ar vienu komatu vai punktu) !!!", "number", "otrais"},
        {"a date that is no date", "2", "31.02.2025", "Nav korekts datums !!!", "to", "31.02.2025"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget owner;
        owner.show();
        // Declared after owner so that it is destroyed first; otherwise the parent would delete an
        // object on the stack.
        SemesterEditor editor(&owner);
        editor.EditKey = 0;
        ASSERT_TRUE(editor.prepare());
        editor.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
        editor.activateWindow();
        editor.name->setText("Rudens");
        editor.number->setEditText(c.number);
        editor.from->setText("01.02.2025");
        editor.to->setText(c.to);
        editor.name->setFocus(); // the clerk was last in another field
        // Drops earlier messages, so the count below covers this click alone.
        prompts.messages.clear();
        QTest::mouseClick(editor.saveButton(), Qt::LeftButton);
        ASSERT_EQ(prompts.messages.size(), 1);
        EXPECT_EQ(prompts.lastMessage(), QString::fromUtf8(c.message));
        QApplication::processEvents();
        // Wrapped in QByteArray to compare the text; == on two plain char pointers compares
        // addresses.
        const bool inNumber = QByteArray(c.field) == "number";
        QWidget* field = inNumber ? static_cast<QWidget*>(editor.number) : editor.to;
        QLineEdit* text = inNumber ? editor.number->lineEdit() : editor.to;
        QWidget* focus = editor.focusWidget();
        // An editable combo box has a line edit inside it, so focus on a child of the field counts
        // too.
        EXPECT_TRUE(focus == field || field->isAncestorOf(focus)) << "the focus is not on the field the message is about";
        EXPECT_EQ(text->selectedText(), c.selected);
        EXPECT_EQ(scalar("SELECT COUNT(*) FROM N_SEMESTRI WHERE GNOS = 'Rudens'").toInt(), 0);
        editor.hide();
    }
}

} // namespace
