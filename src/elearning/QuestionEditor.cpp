/*
 * Builds a question's form inside the record editor's body and binds its three fields to their
 * columns, while QuestionEditorSpec supplies the rules.
 */
#include "elearning/QuestionEditor.h"

#include "ui_QuestionEditor.h"

#include "elearning/ElearningRights.h"
#include "elearning/Records.h"

#include <QVBoxLayout>

namespace kv::elearning {

// The base is built before TestIsn gets its 0, so the lambda must not run during construction; it
// reads TestIsn when called.
QuestionEditor::QuestionEditor(QWidget* parent)
    : RecordEditor(QuestionEditorSpec([this] { return TestIsn; }), QString::fromLatin1(rights::TestAuthoring), parent)
    , ui(std::make_unique<Ui::QuestionEditor>())
{
    setObjectName(QStringLiteral("QuestionEditor"));
    setWindowTitle(QStringLiteral("Jautājums"));
    auto* v = new QVBoxLayout(body());
    v->setContentsMargins(0, 0, 0, 0);
    auto* form = new QWidget(body());
    ui->setupUi(form);
    v->addWidget(form);
    binder().text(ui->JAUTAJUMS, QStringLiteral("JAUTAJUMS"), tables::Questions().width(QStringLiteral("JAUTAJUMS")));
    binder().integer(ui->PAREIZAATBILDE, QStringLiteral("PAREIZAATBILDE"), QStringLiteral("Pareizā atbilde"));
    binder().memo(ui->ATBILDES, QStringLiteral("ATBILDES"));
    resize(560, 360);
}

// Defined here because unique_ptr needs the complete Ui type, which the header only
// forward-declares.
QuestionEditor::~QuestionEditor() = default;

void QuestionEditor::afterPrepare()
{
    ui->JAUTAJUMS->setFocus(Qt::OtherFocusReason);
}

} // namespace kv::elearning
