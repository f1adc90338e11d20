#pragma once

// What src/app wires together, in one place: the windows the main window and
// other subsystems open by id, the printouts other windows open by id, the
// steps each subsystem adds to the start-up work, and the implementations of
// core's small interfaces that a subsystem provides (the duplicate
// personal-code chooser, …).
//
// Each subsystem has one registration function that fills it:
//
//   void RegisterTeaching(kv::core::Registry& r)
//   {
//       r.addWindow(kv::ids::Timetable, [](QWidget* owner) { return new TLekcijuPlans(owner); });
//       r.addPrintout(kv::core::printout_ids::…, [](const kv::core::PrintoutRequest& q) { … });
//       r.addStartupStep(60, &SeedLessonKinds);
//   }
//
// src/app calls every registration before the main window builds its menus.
// An id without a factory (or opener) stays disabled where it is offered.
// Windows are created on first use and kept until the end of the run.

#include "core/PrintoutOpeners.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <functional>
#include <map>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace kv::db {
class Transaction;
}

namespace kv::core {

class Registry {
public:
    using WindowFactory = std::function<QWidget*(QWidget* owner)>;
    // Applies what the opener sets before showing (e.g. "TableName").
    using WindowConfigure = std::function<void(QWidget* window, const QVariantMap& args)>;

    static Registry& instance();

    // --- windows
    void addWindow(const QString& id, WindowFactory factory, WindowConfigure configure = {});
    bool hasWindow(const QString& id) const;
    // The kept instance, created on first use; nullptr when not registered.
    QWidget* window(const QString& id, QWidget* owner);
    // Creates (once), configures and shows the window modeless.
    QWidget* openWindow(const QString& id, QWidget* owner, const QVariantMap& args = {});

    // --- printouts
    void addPrintout(const QString& id, PrintoutOpener opener);
    bool hasPrintout(const QString& id) const;
    // Runs the printout; returns when its previews have closed. False when
    // the id has no opener.
    bool openPrintout(const QString& id, const PrintoutRequest& request) const;

    // --- start-up work: steps run in their order (equal orders in the order added)
    void addStartupStep(int order, std::function<void(kv::db::Transaction&)> step);
    void runStartupSteps(kv::db::Transaction& tr) const;

    // --- the end of the session: steps run once, in the order added, before
    // the session's connection closes (a subsystem's own connections close here)
    void addEndStep(std::function<void()> step);
    void runEndSteps() const;
    // What a session leaves outside the database (a program it started, a
    // file it is making) is let go of at its end, after an end signal too,
    // before the end steps: steps that touch no connection.
    void addCleanUpStep(std::function<void()> step);
    void runCleanUpSteps() const;

    // --- implementations of core's interfaces (not owned; nullptr removes)
    template <class Interface>
    void provide(Interface* implementation)
    {
        m_services[std::type_index(typeid(Interface))] = implementation;
    }
    template <class Interface>
    Interface* provided() const
    {
        const auto it = m_services.find(std::type_index(typeid(Interface)));
        return it == m_services.end() ? nullptr : static_cast<Interface*>(it->second);
    }

    // Forgets every registration and deletes the windows made (tests).
    void clear();

private:
    struct WindowEntry {
        WindowFactory factory;
        WindowConfigure configure;
        QPointer<QWidget> window;
    };
    QHash<QString, WindowEntry> m_windows;
    QHash<QString, PrintoutOpener> m_printouts;
    std::multimap<int, std::function<void(kv::db::Transaction&)>> m_startup;
    std::vector<std::function<void()>> m_end;
    std::vector<std::function<void()>> m_cleanUp;
    std::unordered_map<std::type_index, void*> m_services;
};

} // namespace kv::core
