#pragma once

// Rights of the state reports (codes of the one rights table).
namespace kv::statereports::rights {

inline constexpr char Koledza2[] = "19";   // the ministry's college report
inline constexpr char Statistics[] = "24"; // the statistics office's form
// the register export writes personal codes and passport data: a right of its own
inline constexpr char ViisExport[] = "45";

} // namespace kv::statereports::rights
