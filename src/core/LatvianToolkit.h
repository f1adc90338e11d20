#pragma once

class QCoreApplication;

namespace kv::core {

// The toolkit speaks Latvian: the default locale is Latvian (the calendar's
// month and day names) and Qt's own Latvian translation is loaded (standard
// buttons, the toolkit's file and print dialogs). Numbers the program shows
// or writes keep the workstation's decimal separator: they read
// QLocale::system() (core/Amounts.h WorkstationDecimalPoint), never the
// default locale. False when the translation is not installed.
bool UseLatvianToolkit(QCoreApplication* app);

} // namespace kv::core
