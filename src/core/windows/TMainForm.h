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
    QHash<QString, QAction*> m_controls;
    QHash<QString, Item> m_items;
};

} // namespace kv::core
