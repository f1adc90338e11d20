#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace kv {

// Every message box, question and file dialog of the system goes through
// here, so a test can stand in for the person at the keyboard.
class Prompts {
public:
    enum class Icon { Information, Warning, Error, Question };
    enum class Buttons { Ok, YesNo, YesNoCancel, OkCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~Prompts() = default;

    // `detail`, when given, is shown on request under the box (a long list
    // that would not fit the screen as text of the box).
    virtual void message(const QString& text, Icon icon = Icon::Information, const QString& caption = {},
                         QWidget* parent = nullptr, const QString& detail = {}) = 0;
    // An operational failure: a plain sentence, with the technical detail
    // (server text) available on request.
    virtual void failure(const QString& text, const QString& detail = {}, QWidget* parent = nullptr) = 0;
    // `defaultAnswer` names the default button (Enter); one the box does not
    // have leaves the usual default.
    virtual Answer ask(const QString& text, Buttons buttons = Buttons::YesNo, const QString& caption = {},
                       Icon icon = Icon::Question, QWidget* parent = nullptr, Answer defaultAnswer = Answer::Ok) = 0;
    // Empty result: cancelled.
    virtual QString openFile(const QString& caption, const QString& folder, const QString& filter,
                             QWidget* parent = nullptr) = 0;
    virtual QStringList openFiles(const QString& caption, const QString& folder, const QString& filter,
                                  QWidget* parent = nullptr) = 0;
    virtual QString saveFile(const QString& caption, const QString& suggested, const QString& filter,
                             QWidget* parent = nullptr) = 0;
    virtual QString folder(const QString& caption, const QString& start, QWidget* parent = nullptr) = 0;
    // A message that comes of itself, not as the answer to what the user
    // just did: shown without blocking the program's windows, so a button
    // the user presses as it comes up is not lost, and above each of them,
    // those opened after it too. `answered` runs once the user has answered
    // it, by its button or its title bar's close button (not when it is only
    // closed with the windows at the program's end). As message() where
    // nothing else is shown.
    virtual void notice(const QString& text, Icon icon = Icon::Information, QWidget* parent = nullptr,
                        const std::function<void()>& answered = {})
    {
        message(text, icon, {}, parent);
        if (answered)
            answered();
    }
};

// The real dialogs.
class WidgetPrompts : public Prompts {
public:
    void message(const QString& text, Icon icon, const QString& caption, QWidget* parent,
                 const QString& detail = {}) override;
    void failure(const QString& text, const QString& detail, QWidget* parent) override;
    Answer ask(const QString& text, Buttons buttons, const QString& caption, Icon icon, QWidget* parent,
               Answer defaultAnswer) override;
    QString openFile(const QString& caption, const QString& folder, const QString& filter, QWidget* parent) override;
    QStringList openFiles(const QString& caption, const QString& folder, const QString& filter,
                          QWidget* parent) override;
    QString saveFile(const QString& caption, const QString& suggested, const QString& filter,
                     QWidget* parent) override;
    QString folder(const QString& caption, const QString& start, QWidget* parent) override;
    void notice(const QString& text, Icon icon, QWidget* parent, const std::function<void()>& answered) override;
};

Prompts& prompts();
// Installs another implementation (not owned); nullptr restores the real dialogs.
void setPrompts(Prompts* p);

// Where the file dialogs start: the folder last used in one of them, else
// the folder set here (the user's report folder, set at login), else the
// home folder; never the program's start folder. A given absolute path is
// kept; a bare file name is put into that folder.
void setDialogStartFolder(const QString& folder);
QString DialogStartPath(const QString& given);
// Called with what the user chose, so the next dialog starts there.
void rememberDialogChoice(const QString& chosenPath, bool isFolder = false);

} // namespace kv
