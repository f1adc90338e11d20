// The program's notice of a refused settings file on a real X display
// (DISPLAY, under the window manager the test started), worked from the
// test through the standard input:
//
//   kv_notice_probe FOLDER      the settings in FOLDER (Kolvara.ini larger than
//                               the program may write): a window "Galvenais"
//                               whose settings are refused under a file-size
//                               limit, and the notice that tells it
//   kv_notice_probe --other     another program's window, "Cita programma"
//
// Each window it shows is said on the standard output with its X11 id, once
// shown ("notice 0x…", "main 0x…", "later 0x…", "other 0x…"), and so is the
// notice's end ("notice closed"). Lines read: "open" opens the window
// "Vēlāk" as the main window opens the program's windows; "end" closes the
// windows as the program's end does ("Beigt darbu") and shows what is left
// to tell, each text that is told again said as "told <text>" (newlines as
// "|"), then "ended".
#include "app/RefusalNotices.h"
#include "platform/prompts/Prompts.h"
#include "platform/settings/Settings.h"
#include "support/FileSizeLimit.h"
#include "support/ProgramSeams.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

namespace {

void say(const QString& line)
{
    std::printf("%s\n", qUtf8Printable(line));
    std::fflush(stdout);
}

QString idOf(QWidget* w)
{
    return QStringLiteral("0x%1").arg(quintptr(w->winId()), 0, 16);
}

// Says each window of the probe once it is shown, and the notice's end.
class Windows : public QObject {
public:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || !w->isWindow())
            return false;
        const bool notice = qobject_cast<QMessageBox*>(w) != nullptr;
        if (e->type() == QEvent::Show && notice)
            say(QStringLiteral("notice ") + idOf(w));
        else if (e->type() == QEvent::Hide && notice)
            say(QStringLiteral("notice closed"));
        else if (e->type() == QEvent::Show && !w->objectName().isEmpty())
            say(w->objectName() + u' ' + idOf(w));
        return false;
    }
};

// What the end tells, said on the standard output.
class SaidPrompts : public kv::Prompts {
public:
    void message(const QString& text, Icon, const QString&, QWidget*, const QString&) override
    {
        say(QStringLiteral("told ") + QString(text).replace(u'\n', u'|'));
    }
    void failure(const QString& text, const QString&, QWidget*) override { message(text, Icon::Error, {}, nullptr, {}); }
    Answer ask(const QString& text, Buttons, const QString&, Icon, QWidget*, Answer) override
    {
        message(text, Icon::Question, {}, nullptr, {});
        return Answer::Cancel;
    }
    QString openFile(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    QStringList openFiles(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    QString saveFile(const QString&, const QString&, const QString&, QWidget*) override { return {}; }
    QString folder(const QString&, const QString&, QWidget*) override { return {}; }
};

QWidget* shownWindow(const QString& name, QWidget* owner, QPoint at)
{
    auto* w = owner ? new QWidget(owner, Qt::Window) : new QWidget;
    w->setObjectName(name);
    w->setWindowTitle(name == QLatin1String("other") ? QStringLiteral("Cita programma")
                      : name == QLatin1String("main") ? QStringLiteral("Galvenais")
                                                       : QStringLiteral("Vēlāk"));
    w->setGeometry(QRect(at, QSize(640, 480)));
    w->show();
    w->raise();
    w->activateWindow();
    return w;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    Windows windows;
    app.installEventFilter(&windows);
    if (QByteArray(argv[1]) == "--other") {
        shownWindow(QStringLiteral("other"), nullptr, {100, 100});
        return app.exec();
    }
    QCoreApplication::setOrganizationName(QStringLiteral("ORVELIN"));
    QCoreApplication::setApplicationName(QStringLiteral("Kolvara"));
    kv::test::setSettingsRoot(QString::fromLocal8Bit(argv[1]));
    kv::app::InstallRefusalNotices();

    QWidget* main = shownWindow(QStringLiteral("main"), nullptr, {100, 100});
    {
        // the window's settings refused as it ends, and the notice queued
        const kv::test::FileSizeLimit limit(8 * 1024);
        if (auto s = kv::settings::kolvara())
            s->setValue(QStringLiteral("Izrakstisana/Serija"), QString(16 * 1024, u'S'));
    }

    SaidPrompts said;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char line[64] = {};
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        const QByteArray asked = QByteArray(line, n > 0 ? int(n) : 0).trimmed();
        if (asked == "open") {
            shownWindow(QStringLiteral("later"), main, {160, 160});
        } else if (asked == "end" || n <= 0) {
            input.setEnabled(false);
            // as "Beigt darbu": every window the user may have worked in closed, the main one last
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != main && w->isVisible())
                    w->close();
            delete main;
            kv::setPrompts(&said);
            kv::app::ShowRefusalNotices();
            say(QStringLiteral("ended"));
            QApplication::quit();
        }
    });
    return app.exec();
}
