/*
 * Adds two detail lists to the tests list, the questions of a test and the answers given to them,
 * and an action that fills a test with questions picked at random. The base class asks for the
 * parts through overrides: detailSql() gives the rows of a list, runDetailEditor() and
 * detailDeleteRequest() work on questions only. composeTest() checks the test, asks for a count,
 * composes in one unit of work and refreshes the questions. m_questions and m_answers hold the
 * list numbers by which these methods tell the lists apart.
 */
#include "elearning/TO_Tests.h"

#include "core/LiveRows.h"
#include "core/Passwords.h"
#include "core/Rights.h"
#include "core/Session.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/WindowParts.h"
#include "core/ui/WriteFailure.h"
#include "elearning/Attempts.h"
#include "elearning/ElearningRights.h"
#include "elearning/QuestionEditor.h"
#include "elearning/TJautajumuSkaits.h"
#include "platform/db/Connection.h"
#include "platform/prompts/Prompts.h"

#include <QAction>
#include <QRandomGenerator>
#include <QTabWidget>

namespace kv::elearning {

namespace {

HeaderListSpec testsSpec()
{
    const QString right = QString::fromLatin1(rights::TestAuthoring);
    return {&tables::Tests(), QStringLiteral("Testu sastādīšana"), QStringLiteral("TO_Tests"), QStringLiteral("grdTesti"),
            right, QStringLiteral("TestsOrder"), QStringLiteral("Testu saraksts"),
            QStringLiteral("Vai vēlaties dzēst ievadīto testu "), QStringLiteral("Testu atlase"),
            {TestEditorSpec(), right, QStringLiteral("Tests"), QStringLiteral("Testa nosaukums :"), false, false}};
}

// Every cell of a wrong answer (also unanswered, or confirmed without a
// choice) in red; the "Pareizi" column (3) holds 1 for a right one.
bool wrongAnswer(const QModelIndex& index)
{
    // Reads the raw value and not the displayed "+" or "-", and always from column 3 of the row,
    // so that each cell of a row gets the same answer.
    return index.sibling(index.row(), 3).data(kv::ui::ValueRole).toInt() != 1;
}

} // namespace

TO_Tests::TO_Tests(QWidget* owner)
    : HeaderList(testsSpec(), owner)
{
    m_questions = addDetailList({{}, QStringLiteral("grdJautajumi"), QStringLiteral("O_TEST_DT"),
                                 QStringLiteral("Sākumā jāizveido testu tēma !!!"), 1, QStringLiteral("Jautājumi")});
    m_answers = addDetailList({{}, QStringLiteral("grdRezultati"), QStringLiteral("O_TEST_RESULT"), {}, 1,
                               QStringLiteral("Testu rezultāti"), 0, true});
    setListColumns(m_questions, {{QStringLiteral("Jautājums"), QStringLiteral("JAUTAJUMS")},
                                 {QStringLiteral("Atbilde"), QStringLiteral("PAREIZAATBILDE"), kv::ui::AlignRight}});
    // The order counts: wrongAnswer() expects IR_PAREIZI at index 3, counted from 0, so a column
    // put in before it means changing that number too.
    setListColumns(m_answers,
                   {{QStringLiteral("Datums"), QStringLiteral("DATUMS"), kv::ui::AlignLeft, kv::ui::CellFormat::Date},
                    {QStringLiteral("Jautājums"), QStringLiteral("JAUTAJUMS")},
                    {QStringLiteral("Atbilde"), QStringLiteral("ATBILDE"), kv::ui::AlignRight},
                    {QStringLiteral("Pareizi"), QStringLiteral("IR_PAREIZI"), kv::ui::AlignCenter, kv::ui::CellFormat::Text,
                     [](const QVariant& ok) { return ok.toInt() ? QStringLiteral("+") : QStringLiteral("-"); }},
                    {QStringLiteral("Testējamais"), QStringLiteral("GNOS"), kv::ui::AlignLeft, kv::ui::CellFormat::Text,
                     [](const QVariant& name) { return kv::core::UnscrambleUserName(name.toByteArray()).left(100); }}});
    answerGrid()->setItemDelegate(new kv::ui::RedRowsDelegate(&wrongAnswer, answerGrid()));

    m_compose = addToolAction("btSastadit", QStringLiteral("&Sastādīt testu"));
    connect(m_compose, &QAction::triggered, this, [this] { composeTest(); });
    // on the questions and answers pages the caption names the test
    connect(pages(), &QTabWidget::currentChanged, this, [this](int page) {
        // Page 0 is the list itself, where the caption goes back to the one given in testsSpec();
        // the two texts have to be kept alike.
        if (page == 0) {
            setWindowTitle(QStringLiteral("Testu sastādīšana"));
            return;
        }
        setWindowTitle(grid()->currentValue(QStringLiteral("PRIEKSMETS")).toString() + u' '
                       + grid()->currentValue(QStringLiteral("TEMA")).toString() + u' '
                       + grid()->currentValue(QStringLiteral("GNOS")).toString());
    });
}

QString TO_Tests::detailSql(int index, int masterKey, QVariantMap& params) const
{
    params.insert(QStringLiteral("T"), masterKey);
    // The %1 is filled with the live-row condition, so only live questions are listed. The test
    // key travels as the bound parameter T in both statements.
    if (index == m_questions)
        return QStringLiteral("SELECT ISN, JAUTAJUMS, ATBILDES, PAREIZAATBILDE FROM O_TEST_DT "
                              "WHERE ISTESTS_HD = :T AND %1 ORDER BY ISN")
            .arg(kv::core::LiveSql());
    // Each index other than m_questions gets the answers. There is no live-row condition here, so
    // an answer stays listed whatever the state of its question. IR_PAREIZI compares the answer
    // given with the right one: 2 against 2 gives 1, 3 against 2 gives 0, and a NULL answer also
    // gives 0, because a comparison with NULL is not true in SQL.
    return QStringLiteral("SELECT r.ISN, r.DATUMS, d.JAUTAJUMS, r.ATBILDE, d.PAREIZAATBILDE, u.GNOS, "
                          "CASE WHEN r.ATBILDE = d.PAREIZAATBILDE THEN 1 ELSE 0 END AS IR_PAREIZI "
                          "FROM O_TEST_RESULT r JOIN O_TEST_DT d ON d.ISN = r.ISTESTS_DT JOIN N_USER u ON u.ISN = r.ISUSER "
                          "WHERE d.ISTESTS_HD = :T ORDER BY u.GNOS, r.DATUMS DESC, r.ISN");
}

QuestionEditor* TO_Tests::questionEditor()
{
    // Made at first use and then reused, with this window as its owner. Since it is reused,
    // whoever opens it must set its keys each time.
    if (!m_questionEditor)
        m_questionEditor = new QuestionEditor(this);
    return m_questionEditor;
}

TJautajumuSkaits* TO_Tests::countDialog()
{
    if (!m_countDialog)
        m_countDialog = new TJautajumuSkaits(this);
    return m_countDialog;
}

int TO_Tests::runDetailEditor(int editKey)
{
    // Answers have no editor, so for that list the result is 0, the same as after a cancel.
    if (currentList() != m_questions)
        return 0;
    QuestionEditor* e = questionEditor();
    e->TestIsn = currentKey();
    e->EditKey = editKey;
    // The key is read back from the editor and not from the argument, so one that the editor sets
    // while open reaches the caller.
    return e->exec() == QDialog::Accepted ? e->EditKey : 0;
}

kv::ui::DeleteRequest TO_Tests::detailDeleteRequest(int key) const
{
    // The text comes from the grid's current row while the deletion goes by key, so key has to be
    // that of the current question for the prompt to name the right one.
    const QString question = questionGrid()->currentValue(QStringLiteral("JAUTAJUMS")).toString();
    kv::ui::DeleteRequest d{&tables::Questions(), key, question, true, {}};
    d.question = QStringLiteral("Vai vēlaties dzēst ievadīto jautājumu : ") + question + QStringLiteral(" ?");
    d.okCancel = true;
    // The key is captured by value because the request is carried out after this method has
    // returned.
    d.remove = [key](kv::db::Transaction& tr) { return DeleteElearningRow(tr, tables::Questions(), key); };
    return d;
}

void TO_Tests::actionsUpdated()
{
    // The action is created after both detail lists, and until then m_compose is null.
    if (!m_compose)
        return; // the lists are being set up
    m_compose->setVisible(currentList() == m_questions);
    m_compose->setEnabled(currentList() == m_questions
                          && kv::core::HasRight(QString::fromLatin1(rights::TestAuthoring), kv::core::New));
}

// Fills the current test with randomly picked questions. A text passed in typed takes the place of
// the dialog; an empty one opens it. The right is checked here as well as on the action, so a
// direct call is covered too.
void TO_Tests::composeTest(const QString& typed)
{
    if (!kv::core::HasRight(QString::fromLatin1(rights::TestAuthoring), kv::core::New))
        return;
    const int test = currentKey();
    Composition result = Composition::NoTest;
    try {
        // a test that cannot be filled is refused before the count is asked
        result = CompositionRefusal(kv::core::sessionTransaction(), test);
        if (result == Composition::Done) {
            const std::optional<QString> text = typed.isEmpty() ? countDialog()->ask() : typed;
            if (!text)
                return; // cancelled: nothing composed, nothing to say
            // Opened only after the dialog has closed, so the write does not stay open while the
            // user is thinking.
            kv::db::UnitOfWork uow(kv::core::sessionConnection());
            result = ComposeTest(uow.transaction(), test, ParseQuestionCount(*text),
                                 [](int n) { return static_cast<int>(QRandomGenerator::global()->bounded(n)); });
            uow.commit();
        }
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e));
        return;
    }
    // An empty message means the outcome needs no words. The questions are refreshed either way;
    // only a cancel, a missing right or a database error leaves before this point.
    if (const QString message = CompositionMessage(result); !message.isEmpty())
        kv::prompts().message(message, kv::Prompts::Icon::Warning, {}, this);
    refreshDetail(m_questions, 0);
}

} // namespace kv::elearning
