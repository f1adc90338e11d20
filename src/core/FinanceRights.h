#pragma once

// Rights codes of tuition finance that other subsystems check before finance
// exists (the student card's automatic invoices). Finance uses these too.
namespace kv::finance::rights {

inline constexpr char Invoices[] = "27"; // "Dati-Rēķini par studijām"

} // namespace kv::finance::rights
