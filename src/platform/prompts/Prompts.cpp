#include "platform/prompts/Prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>

namespace kv {

namespace {

Prompts*& current()
{
    static Prompts* p = nullptr;
    return p;
}

QMessageBox::Icon toIcon(Prompts::Icon i)
{
    switch (i) {
    case Prompts::Icon::Warning: return QMessageBox::Warning;
    case Prompts::Icon::Error: return QMessageBox::Critical;
    case Prompts::Icon::Question: return QMessageBox::Question;
    default: return QMessageBox::Information;
    }
}

QString defaultCaption(const QString& c)
{
    return c.isEmpty() ? QStringLiteral("Kolvara") : c;
}

// The buttons speak Latvian whatever translations the workstation has.
void latvianButtons(QMessageBox& box)
{
    static const struct {
        QMessageBox::StandardButton button;
        const char16_t* text;
    } texts[] = {
        {QMessageBox::Yes, u"&Jā"},
        {QMessageBox::No, u"&Nē"},
        {QMessageBox::Cancel, u"Atcelt"},
        {QMessageBox::Ok, u"OK"},
    };
    for (const auto& t : texts)
        if (QAbstractButton* b = box.button(t.button))
            b->setText(QString::fromUtf16(t.text));
}

// A box over a window that stays on top of the others (the splash window,
// the login) stays on top as well, or the user would not see it while that
// window waits for its answer.
void keepOnTop(QMessageBox& box)
{
    const QWidget* over = box.parentWidget();
    if (over && over->window()->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
}

} // namespace

Prompts& prompts()
{
    static WidgetPrompts real;
    return current() ? *current() : real;
}

void setPrompts(Prompts* p)
{
    current() = p;
}

void WidgetPrompts::message(const QString& text, Icon icon, const QString& caption, QWidget* parent,
                            const QString& detail)
{
    QMessageBox box(toIcon(icon), defaultCaption(caption), text, QMessageBox::Ok, parent ? parent : QApplication::activeWindow());
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    latvianButtons(box);
    keepOnTop(box);
    box.exec();
}

void WidgetPrompts::notice(const QString& text, Icon icon, QWidget* parent, const std::function<void()>& answered)
{
    auto* box = new QMessageBox(toIcon(icon), defaultCaption({}), text, QMessageBox::Ok,
                                parent ? parent : QApplication::activeWindow());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    latvianButtons(*box);
    keepOnTop(*box);
    // answered by its button (a click, Enter, Escape); a box only closed,
    // as the windows are at the program's end, was not
    if (answered)
        QObject::connect(box->button(QMessageBox::Ok), &QAbstractButton::clicked, box, answered);
    box->show();
}

void WidgetPrompts::failure(const QString& text, const QString& detail, QWidget* parent)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Kolvara"), text, QMessageBox::Ok,
                    parent ? parent : QApplication::activeWindow());
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    latvianButtons(box);
    keepOnTop(box);
    box.exec();
}

Prompts::Answer WidgetPrompts::ask(const QString& text, Buttons buttons, const QString& caption, Icon icon,
                                   QWidget* parent, Answer defaultAnswer)
{
    QMessageBox::StandardButtons b;
    switch (buttons) {
    case Buttons::Ok: b = QMessageBox::Ok; break;
    case Buttons::YesNo: b = QMessageBox::Yes | QMessageBox::No; break;
    case Buttons::YesNoCancel: b = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel; break;
    case Buttons::OkCancel: b = QMessageBox::Ok | QMessageBox::Cancel; break;
    }
    QMessageBox box(toIcon(icon), defaultCaption(caption), text, b, parent ? parent : QApplication::activeWindow());
    latvianButtons(box);
    keepOnTop(box);
    const QMessageBox::StandardButton preferred = defaultAnswer == Answer::Yes ? QMessageBox::Yes
        : defaultAnswer == Answer::No                                          ? QMessageBox::No
        : defaultAnswer == Answer::Cancel                                      ? QMessageBox::Cancel
                                                                               : QMessageBox::Ok;
    if (QAbstractButton* d = box.button(preferred))
        box.setDefaultButton(qobject_cast<QPushButton*>(d));
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Ok: return Answer::Ok;
    default: return Answer::Cancel;
    }
}

namespace {
QString& startFolder()
{
    static QString folder;
    return folder;
}
QString& lastFolder()
{
    static QString folder;
    return folder;
}
} // namespace

void setDialogStartFolder(const QString& folder)
{
    startFolder() = folder;
    lastFolder().clear(); // a new user starts in their own folder
}

QString DialogStartPath(const QString& given)
{
    if (!given.isEmpty() && QFileInfo(given).isAbsolute())
        return given;
    QString base = lastFolder();
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = startFolder();
    if (base.isEmpty() || !QFileInfo(base).isDir())
        base = QDir::homePath();
    return given.isEmpty() ? base : QDir(base).filePath(given);
}

void rememberDialogChoice(const QString& chosenPath, bool isFolder)
{
    if (!chosenPath.isEmpty())
        lastFolder() = isFolder ? QFileInfo(chosenPath).absoluteFilePath() : QFileInfo(chosenPath).absolutePath();
}

QString WidgetPrompts::openFile(const QString& caption, const QString& folder, const QString& filter, QWidget* parent)
{
    const QString chosen = QFileDialog::getOpenFileName(parent, caption, DialogStartPath(folder), filter);
    rememberDialogChoice(chosen);
    return chosen;
}

QStringList WidgetPrompts::openFiles(const QString& caption, const QString& folder, const QString& filter,
                                     QWidget* parent)
{
    const QStringList chosen = QFileDialog::getOpenFileNames(parent, caption, DialogStartPath(folder), filter);
    rememberDialogChoice(chosen.value(0));
    return chosen;
}

QString WidgetPrompts::saveFile(const QString& caption, const QString& suggested, const QString& filter,
                                QWidget* parent)
{
    const QString chosen = QFileDialog::getSaveFileName(parent, caption, DialogStartPath(suggested), filter);
    rememberDialogChoice(chosen);
    return chosen;
}

QString WidgetPrompts::folder(const QString& caption, const QString& start, QWidget* parent)
{
    const QString chosen = QFileDialog::getExistingDirectory(parent, caption, DialogStartPath(start));
    rememberDialogChoice(chosen, true);
    return chosen;
}

} // namespace kv
