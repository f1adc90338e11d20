#pragma once

#include <QString>

class QWidget;

namespace kv::core {

// The message a window shows to a user whose rights do not open it.
QString NoRightMessage();

// The one guard of a window that its right opens (not only the menu that
// opens it): called from the window's show event, it lets the showing go on
// when the session user has the view flag of `rightCode`; otherwise it hides
// the window again, tells the user, and returns false, so the window reads
// no data for a user it turns away.
bool AllowShowing(QWidget* window, const QString& rightCode);

} // namespace kv::core
