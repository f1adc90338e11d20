#pragma once

#include "core/admin/SystemSettings.h"

#include <QString>
#include <functional>

namespace kv::core {

// The one-time conversion of every stored price and sum from lats to euros
// at 0.702804 lats per euro, with the settings row's edits posted along.
class EurConversion {
public:
    static constexpr double kRate = 0.702804;

    enum class Outcome { Converted, AlreadyDone, Declined, Failed };

    // Shown before each statement runs.
    using StatusFn = std::function<void(const QString&)>;
    // Whether to go on; asked once the conversion is known not to be done.
    using ConfirmFn = std::function<bool()>;

    // Whether the conversion has been made, read from the database (never
    // from a row a window holds, which may be older than another
    // workstation's conversion).
    static bool alreadyDone();

    // Asks `confirm` (the window's question, askUser), then converts
    // everything in one transaction and
    // commits, or, when any statement fails, rolls it all back (the log row
    // and the posted settings included) and shows the server's text. The
    // settings window passes its row as shown and as edited; both may be null.
    static Outcome run(const SystemSettingsRow* shown, const SystemSettingsRow* edited, const StatusFn& status,
                       const ConfirmFn& confirm);

    // The window's question through the prompts seam: "Vai tiešām vēlaties
    // veikt visu cenu un summu konvertāciju uz EUR ?" (Yes goes on).
    static bool askUser();
};

} // namespace kv::core
