#include "elearning/TO_Tests.h"

#include "core/GridLayouts.h"
#include "core/Passwords.h"
#include "core/Session.h"
#include "core/ui/KeyedGrid.h"
#include "core/ui/WindowParts.h"
#include "core/ui/WriteFailure.h"
#include "elearning/Attempts.h"
#include "elearning/ElearningRights.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/prompts/Prompts.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kv::elearning {

namespace {

// Every cell of a wrong answer (also unanswered, or confirmed without a
// choice) in red; the "Pareizi" column (3) holds 1 for a right one.
bool wrongAnswer(const QModelIndex& index)
{
    return index.sibling(index.row(), 3).data(kv::ui::ValueRole).toInt() != 1;
}

} // namespace

TO_Tests::TO_Tests(QWidget* owner)
    : HeaderListWindow({&tables::Tests(), QStringLiteral("Testu sastādīšana"), QString::fromLatin1(rights::TestAuthoring),
                        QStringLiteral("TestsOrder"), QStringLiteral("Testu saraksts"), QStringLiteral("Testa nosaukums :"),
                        QStringLiteral("Vai vēlaties dzēst ievadīto testu "), QStringLiteral("Testu atlase"), false, false},
                       owner)
{
    auto* qpage = new QWidget(pages());
    auto* v = new QVBoxLayout(qpage);
    auto* buttons = new QHBoxLayout;
    auto button = [&](const QString& text, const char* name) {
        auto* b = new QPushButton(text, qpage);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
        return b;
    };
    bqNew = button(QStringLiteral("&Jauns"), "bqJauns");
    bqEdit = button(QStringLiteral("&Labot"), "bqLabot");
    bqDelete = button(QStringLiteral("&Dzēst"), "bqDzest");
    bqSave = button(QStringLiteral("&Saglabāt"), "bqSaglabat");
    bqCompose = button(QStringLiteral("&Sastādīt testu"), "btSastadit");
    buttons->addStretch();
    v->addLayout(buttons);
    auto* form = new QFormLayout;
    edJautajums = new QLineEdit(qpage);
    edJautajums->setObjectName(QStringLiteral("edJautajums"));
    edJautajums->setMaxLength(250);
    edPareiza = new QLineEdit(qpage);
    edPareiza->setObjectName(QStringLiteral("edPareiza"));
    edAtbildes = new QPlainTextEdit(qpage);
    edAtbildes->setObjectName(QStringLiteral("edAtbildes"));
    form->addRow(QStringLiteral("Jautājums :"), edJautajums);
    form->addRow(QStringLiteral("Pareizās atbildes Nr :"), edPareiza);
    form->addRow(QStringLiteral("Atbildes :"), edAtbildes);
    v->addLayout(form);
    grdJautajumi = new kv::ui::KeyedGrid(qpage);
    grdJautajumi->setObjectName(QStringLiteral("grdJautajumi"));
    grdJautajumi->setColumns({{QStringLiteral("Jautājums"), QStringLiteral("JAUTAJUMS")},
                              {QStringLiteral("Atbilde"), QStringLiteral("PAREIZAATBILDE"), kv::ui::AlignRight}});
    v->addWidget(grdJautajumi, 1);
    pages()->addTab(qpage, QStringLiteral("Jautājumi"));

    auto* rpage = new QWidget(pages());
    auto* rv = new QVBoxLayout(rpage);
    grdRezultati = new kv::ui::KeyedGrid(rpage);
    grdRezultati->setObjectName(QStringLiteral("grdRezultati"));
    grdRezultati->setColumns({{QStringLiteral("Datums"), QStringLiteral("DATUMS"), kv::ui::AlignLeft, kv::ui::CellFormat::Date},
                              {QStringLiteral("Jautājums"), QStringLiteral("JAUTAJUMS")},
                              {QStringLiteral("Atbilde"), QStringLiteral("ATBILDE"), kv::ui::AlignRight},
                              {QStringLiteral("Pareizi"), QStringLiteral("IR_PAREIZI"), kv::ui::AlignCenter,
                               kv::ui::CellFormat::Text, [](const QVariant& ok) { return ok.toInt() ? QStringLiteral("+") : QStringLiteral("-"); }},
                              {QStringLiteral("Testējamais"), QStringLiteral("GNOS"), kv::ui::AlignLeft, kv::ui::CellFormat::Text,
                               [](const QVariant& name) { return kv::core::UnscrambleUserName(name.toByteArray()).left(100); }}});
    grdRezultati->setItemDelegate(new kv::ui::RedRowsDelegate(&wrongAnswer, grdRezultati));
    rv->addWidget(grdRezultati, 1);
    pages()->addTab(rpage, QStringLiteral("Testu rezultāti"));
    for (auto* g : {grdJautajumi, grdRezultati})
        kv::core::LoadGridColumns(g, objectName());

    connect(bqNew, &QPushButton::clicked, this, &TO_Tests::newQuestion);
    connect(bqEdit, &QPushButton::clicked, this, &TO_Tests::editQuestion);
    connect(bqSave, &QPushButton::clicked, this, [this] { saveQuestion(); });
    connect(bqDelete, &QPushButton::clicked, this, &TO_Tests::deleteQuestion);
    connect(bqCompose, &QPushButton::clicked, this, [this] { composeTest(); });
    connect(grdJautajumi, &kv::ui::KeyedGrid::currentKeyChanged, this, [this](int) {
        if (!m_questionEditing)
            fillQuestion();
    });
    connect(pages(), &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 0) {
            setWindowTitle(QStringLiteral("Testu sastādīšana"));
            return;
        }
        setWindowTitle(grid()->currentValue(QStringLiteral("PRIEKSMETS")).toString() + u' '
                       + grid()->currentValue(QStringLiteral("TEMA")).toString() + u' '
                       + grid()->currentValue(QStringLiteral("GNOS")).toString());
        if (page == 1)
            LoadQuestions(0);
        else
            LoadAnswers();
    });
    refreshQuestionButtons();
}

void TO_Tests::refreshQuestionButtons()
{
    const bool browsing = !m_questionEditing;
    bqNew->setEnabled(browsing && allowed(2));
    bqEdit->setEnabled(browsing && allowed(1));
    bqDelete->setEnabled(browsing && allowed(3));
    bqSave->setEnabled(!browsing);
    bqCompose->setEnabled(browsing && allowed(2));
    for (QWidget* w : std::initializer_list<QWidget*>{edJautajums, edPareiza, edAtbildes})
        w->setEnabled(!browsing);
}

void TO_Tests::fillQuestion()
{
    edJautajums->setText(grdJautajumi->currentValue(QStringLiteral("JAUTAJUMS")).toString());
    const QVariant correct = grdJautajumi->currentValue(QStringLiteral("PAREIZAATBILDE"));
    edPareiza->setText(correct.isValid() ? correct.toString() : QString());
    edAtbildes->setPlainText(grdJautajumi->currentValue(QStringLiteral("ATBILDES")).toString());
}

void TO_Tests::LoadQuestions(int key)
{
    m_questionEditing = false;
    m_questionNew = false;
    grdJautajumi->reload(QStringLiteral("SELECT ISN, JAUTAJUMS, ATBILDES, PAREIZAATBILDE FROM O_TEST_DT "
                                        "WHERE ISTESTS_HD = :T AND (DZESTS IS NULL OR DZESTS = 0) ORDER BY ISN"),
                         {{QStringLiteral("T"), testKey()}}, key);
    fillQuestion();
    refreshQuestionButtons();
}

void TO_Tests::LoadAnswers()
{
    grdRezultati->reload(
        QStringLiteral("SELECT r.ISN, r.DATUMS, d.JAUTAJUMS, r.ATBILDE, d.PAREIZAATBILDE, u.GNOS, "
                       "CASE WHEN r.ATBILDE = d.PAREIZAATBILDE THEN 1 ELSE 0 END AS IR_PAREIZI "
                       "FROM O_TEST_RESULT r JOIN O_TEST_DT d ON d.ISN = r.ISTESTS_DT JOIN N_USER u ON u.ISN = r.ISUSER "
                       "WHERE d.ISTESTS_HD = :T ORDER BY u.GNOS, r.DATUMS DESC, r.ISN"),
        {{QStringLiteral("T"), testKey()}});
}

void TO_Tests::newQuestion()
{
    if (!allowed(2))
        return;
    if (testKey() < 1) {
        kv::prompts().message(QStringLiteral("Sākumā jāizveido testu tēma !!!"), kv::Prompts::Icon::Warning, {}, this);
        return;
    }
    m_questionEditing = true;
    m_questionNew = true;
    edJautajums->clear();
    edPareiza->clear();
    edAtbildes->clear();
    refreshQuestionButtons();
    edJautajums->setFocus();
}

void TO_Tests::editQuestion()
{
    if (!allowed(1) || grdJautajumi->currentKey() < 1)
        return;
    m_questionEditing = true;
    m_questionNew = false;
    refreshQuestionButtons();
    edJautajums->setFocus();
}

bool TO_Tests::saveQuestion()
{
    if (!m_questionEditing)
        return false;
    const kv::core::Record values = {{QStringLiteral("ISTESTS_HD"), testKey()},
                                     {QStringLiteral("JAUTAJUMS"), edJautajums->text()},
                                     {QStringLiteral("PAREIZAATBILDE"), edPareiza->text().trimmed().toInt()},
                                     {QStringLiteral("ATBILDES"), edAtbildes->toPlainText()}};
    const Refusal r = CheckQuestion(values);
    if (r.refused()) {
        kv::prompts().message(r.message, kv::Prompts::Icon::Warning, {}, this);
        (r.field == QLatin1String("JAUTAJUMS") ? static_cast<QWidget*>(edJautajums)
         : r.field == QLatin1String("ATBILDES") ? static_cast<QWidget*>(edAtbildes) : edPareiza)->setFocus();
        return false;
    }
    kv::core::Record changed = values;
    if (!m_questionNew)
        changed.remove(QStringLiteral("ISTESTS_HD"));
    int key = m_questionNew ? 0 : grdJautajumi->currentKey();
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        key = SaveElearningRow(uow.transaction(), tables::Questions(), key, changed);
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e));
        return false;
    }
    LoadQuestions(key);
    return true;
}

void TO_Tests::deleteQuestion()
{
    const int key = grdJautajumi->currentKey();
    if (!allowed(3) || m_questionEditing || key < 1)
        return;
    if (kv::prompts().ask(QStringLiteral("Vai vēlaties dzēst ievadīto jautājumu : ") + edJautajums->text() + QStringLiteral(" ?"),
                          kv::Prompts::Buttons::OkCancel, {}, kv::Prompts::Icon::Question, this)
        != kv::Prompts::Answer::Ok)
        return;
    try {
        kv::db::UnitOfWork uow(kv::core::sessionConnection());
        DeleteElearningRow(uow.transaction(), tables::Questions(), key);
        uow.commit();
    } catch (const kv::db::DbError& e) {
        kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Delete, kv::ui::DescribeFailure(e));
        return;
    }
    LoadQuestions(grdJautajumi->neighbourKey());
}

void TO_Tests::composeTest(const QString& typed)
{
    if (!allowed(2) || m_questionEditing)
        return;
    Composition result = Composition::NoTest;
    if (testKey() > 0) {
        QString text = typed;
        if (text.isEmpty()) {
            text = QInputDialog::getText(this, QStringLiteral("Jautājumu skaits"), QStringLiteral("Jautājumu skaits testā :"),
                                         QLineEdit::Normal, m_lastCount);
            m_lastCount = text;
        }
        try {
            kv::db::UnitOfWork uow(kv::core::sessionConnection());
            result = ComposeTest(uow.transaction(), testKey(), ParseQuestionCount(text),
                                 [](int n) { return static_cast<int>(QRandomGenerator::global()->bounded(n)); });
            uow.commit();
        } catch (const kv::db::DbError& e) {
            kv::ui::ReportWriteFailure(this, kv::ui::WriteAction::Save, kv::ui::DescribeFailure(e));
            return;
        }
    }
    if (const QString message = CompositionMessage(result); !message.isEmpty())
        kv::prompts().message(message, kv::Prompts::Icon::Warning, {}, this);
    LoadQuestions(0);
}

} // namespace kv::elearning
