#pragma once

// The e-learning windows' right codes.
namespace kv::elearning::rights {

inline constexpr char Materials[] = "05";
inline constexpr char TestAuthoring[] = "06";
inline constexpr char TestTaking[] = "07";
inline constexpr char ResultSummary[] = "08";
inline constexpr char ResultDetail[] = "09";
inline constexpr char ResultQuestions[] = "10";
inline constexpr char AccessPeriods[] = "13";
// The Moodle account settings (they hold a password: not for everybody).
inline constexpr char MoodleSettings[] = "44";

} // namespace kv::elearning::rights
