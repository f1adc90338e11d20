#pragma once

#include <QChar>
#include <optional>

namespace kv::settings {

// The workstation's decimal separator: what its regional settings give for
// numbers (on Linux LC_ALL, LC_NUMERIC or LANG, as QLocale::system() reads
// them). Every amount the program shows or writes in a file whose layout
// does not fix the separator takes it from here. The program's own language
// (QLocale::setDefault, the toolkit's translations) does not move it.
QChar decimalPoint();

// Tests state the workstation they run on; nothing: the workstation's own again.
void setDecimalPoint(std::optional<QChar> point);

// The toolkit sets the C library to the workstation's locale when the
// application object is made; the libraries that write the workbooks and
// XML parts would then write "2,5" where their formats want "2.5". Called
// right after the application object is made, it puts the C library's
// numbers back to "." (the separator above is read apart from it).
void useCNumericLocale();

} // namespace kv::settings
