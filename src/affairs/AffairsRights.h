#pragma once

// Right codes of student affairs' own windows.
namespace kv::affairs::rights {

// "Rīkojumi": the orders register (view; edit and sign; new; delete)
inline constexpr char Orders[] = "16";

// "Atsk.-Studentu atskaites": the contracts register window
inline constexpr char StudentReports[] = "18";

} // namespace kv::affairs::rights
