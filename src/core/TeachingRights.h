#pragma once

// Rights codes of teaching that other subsystems check before teaching exists
// (the student card's grades). Teaching uses these too.
namespace kv::teaching::rights {

inline constexpr char GradeSheets[] = "17"; // "Dati-Vērtējuma lapas"

} // namespace kv::teaching::rights
