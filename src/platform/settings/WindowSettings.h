#pragma once

#include "platform/settings/Settings.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

namespace kv::settings {

// The settings a window reads when it opens and writes back later (when it
// closes, or as the user changes them). A value is written back only when
// the window now holds another than the file gave it: what it shows because
// the file was refused when it read (its own defaults), or still holds as
// read while another program of the user's set something else meanwhile,
// never goes over what the file holds.
//
//   WindowSettings m_settings;                  // reads the file
//   m_series = m_settings.value("Grupa/Serija").toString();
//   m_settings.applied(values());               // once what was read is in place
//   ...
//   m_settings.save(values());                  // the changed ones only
class WindowSettings {
public:
    // Reads the file of `open`: the program's own settings unless told.
    explicit WindowSettings(Store (*open)() = kolvara);

    // What the file held under `key` ("Grupa/Atslega") when read; `fallback`
    // when it held nothing there or was refused.
    QVariant value(const QString& key, const QVariant& fallback = {}) const;

    // The window's values once it has put what it read in place. Each key
    // counts as given what the file held (a value the window corrected, such
    // as a tool no longer there, is then written back); where the file was
    // refused, the window's own value then, so it is written only when it
    // changes. A key the file did not hold is written as the window has it,
    // unless it still has it as it showed it and the file holds one by then.
    void applied(const QVariantMap& values);

    // Writes, through a newly opened store, each value that differs from
    // the one given (a key never applied: as it is). True when written or
    // nothing changed; false when the file was refused or not written (the
    // store logs and tells why). What was written counts as given since.
    bool save(const QVariantMap& values);

private:
    Store (*m_open)();
    bool m_refused = false;
    QVariantMap m_read;
    QVariantMap m_given;
    QVariantMap m_unheld; // what the window showed where the file held nothing
};

} // namespace kv::settings
