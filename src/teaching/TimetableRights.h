#pragma once

// The timetable's right code (the grade sheets' is in core/TeachingRights.h,
// since the student card checks it too).
namespace kv::teaching::rights {

inline constexpr char Timetable[] = "34"; // "Lekciju/Nodarbību plānošana"

} // namespace kv::teaching::rights
