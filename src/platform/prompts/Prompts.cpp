#include "platform/prompts/Prompts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QDir>
#include <QMessageBox>
#include <QPushButton>
#include <QWindow>

#include <functional>
#include <utility>

#if QT_CONFIG(xcb)
#include <X11/Xlib.h> // last: its names would shadow others'
#endif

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

// A notice stays above every window of its program, those opened after it
// too, and above no other program's: the window system is asked to keep it
// as a dialog of the whole program (on X11 a window transient for its
// program's group, which window managers keep above each window of the
// group). Elsewhere it stays above the window it was shown over.
void aboveItsProgram(QMessageBox& box)
{
#if QT_CONFIG(xcb)
    const auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->display())
        return;
    // the group's stand-in is the screen's root window (ICCCM), wrapped for
    // the box's time: the toolkit names it as the box's WM_TRANSIENT_FOR
    QWindow* group = QWindow::fromWinId(WId(DefaultRootWindow(x11->display())));
    static_cast<QObject*>(group)->setParent(&box);
    box.winId();
    box.windowHandle()->setTransientParent(group);
#else
    Q_UNUSED(box);
#endif
}

// Runs `answered` once, when the person answers the box by its button (a
// click, Enter, Escape) or closes it through the window system (the title
// bar's close button, the window manager's keys); not when the program
// closes it with the windows at its end.
class Answered : public QObject {
public:
    Answered(QMessageBox* box, std::function<void()> answered) : QObject(box), m_answered(std::move(answered))
    {
        box->installEventFilter(this);
        connect(box->button(QMessageBox::Ok), &QAbstractButton::clicked, this, &Answered::tell);
    }
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Close && e->spontaneous())
            tell();
        return false;
    }

private:
    void tell()
    {
        if (const std::function<void()> answered = std::exchange(m_answered, {}))
            answered();
    }
    std::function<void()> m_answered;
};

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
    aboveItsProgram(*box);
    if (answered)
        new Answered(box, answered);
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
