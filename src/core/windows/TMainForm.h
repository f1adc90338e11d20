#pragma once

#include <QHash>
#include <QMainWindow>
#include <QVariantMap>

class QAction;
class QToolButton;

namespace kv::core {

class TStartForm;

// The main window: a bar across the top of the screen with the main menu and
// the tool bar, from which every window of the system is opened.
class TMainForm : public QMainWindow {
    Q_OBJECT
public:
    static inline const QString DesignCaption = QStringLiteral("Kolvara - A ver. 4.00.45.20");

    explicit TMainForm(TStartForm* splash = nullptr);

    // Lays the window out, runs the start-up work and applies the user's
    // rights. Returns StartupDone; a failure has been shown.
    bool startup();
    bool StartupDone = false;

    // The action of a menu item or tool button by its component name.
    QAction* control(const QString& name) const;
    // Opens what a menu item opens (as if chosen).
    void choose(const QString& name);

    // Enables every item whose window exists and the user's rights allow.
    void ApplyUserRights();

    // "Beigt darbu": every open window is closed as its own close box would
    // close it (an editor with unsaved edits asks: Yes saves, No discards,
    // Cancel keeps it open), and only when all of them closed does the
    // program end. False, with the program going on, when one stayed open.
    // What the windows write meanwhile waits for another Kolvara's lock on
    // the settings as at every end: a few seconds at most in all.
    bool endWork();

    // The desktop's session ended the program (its session manager, after
    // asking it to save), not the user: nobody is there to answer a box.
    bool EndedBySession() const { return m_endedBySession; }

protected:
    // The main window's close box ends work as "Beigt darbu" does.
    void closeEvent(QCloseEvent* event) override;
    // The desktop's session manager's end of the program (the application's
    // Quit) ends work as "Beigt darbu" does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Item {
        QString windowId;
        QVariantMap args;
    };
    QAction* addItem(QMenu* menu, const QString& name, const QString& caption, const QString& windowId = {},
                     const QVariantMap& args = {});
    void addTool(const QString& name, const QString& caption, const QString& sameAs);
    void buildMenus();
    void buildToolBar();
    void openItem(const QString& name);
    void closeSplash();
    void resetLayouts();

    TStartForm* m_splash = nullptr;
    bool m_ending = false;
    bool m_endedBySession = false;
    QHash<QString, QAction*> m_controls;
    QHash<QString, Item> m_items;
};

} // namespace kv::core
