#pragma once

// Reading a window's lists when it is shown or activated: a database error
// is told to the user (a plain sentence with the server's text behind it)
// and never escapes into the event loop.
//
//   kv::core::ReadListsReporting(this, [this] { reloadLists(); });

#include <QString>
#include <functional>

class QWidget;

namespace kv::core {

inline const QString ListReadFailedMessage = QStringLiteral("Sarakstu neizdevās nolasīt no datu bāzes !!!");

// Runs `read`; false (and the user told) when the database refused.
bool ReadListsReporting(QWidget* parent, const std::function<void()>& read);

} // namespace kv::core
