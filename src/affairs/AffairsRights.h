#pragma once

// Right codes of student affairs' own windows.
namespace kv::affairs::rights {

// "Atsk.-Studentu atskaites": the contracts register window
inline constexpr char StudentReports[] = "18";

} // namespace kv::affairs::rights
