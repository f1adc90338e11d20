#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>

namespace kv::core {

// Windows that the main window (and other subsystems) open by id. Each
// subsystem registers its windows; src/app calls the registrations before
// the main window builds its menus. An id without a factory stays disabled.
// Instances are created on first use and kept until the end of the run.
class WindowRegistry {
public:
    using Factory = std::function<QWidget*(QWidget* owner)>;
    // Applies what the opener sets before showing (e.g. "TableName").
    using Configure = std::function<void(QWidget* window, const QVariantMap& args)>;

    static WindowRegistry& instance();

    void add(const QString& id, Factory factory, Configure configure = {});
    bool has(const QString& id) const;
    // The kept instance, created on first use; nullptr when not registered.
    QWidget* instanceFor(const QString& id, QWidget* owner);
    // Creates (once), configures and shows the window modeless.
    QWidget* open(const QString& id, QWidget* owner, const QVariantMap& args = {});
    void clear();

private:
    struct Entry {
        Factory factory;
        Configure configure;
        QPointer<QWidget> window;
    };
    QHash<QString, Entry> m_entries;
};

} // namespace kv::core
