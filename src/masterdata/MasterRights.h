#pragma once

// The rights codes of master data (the lists and their editors), as the
// rights editor lists them (core/Rights.cpp).
namespace kv::masterdata::rights {

inline constexpr char Programmes[] = "00";     // programmes, courses, topics
inline constexpr char UserGroups[] = "02";
inline constexpr char Students[] = "03";
inline constexpr char Teachers[] = "04";
inline constexpr char Districts[] = "15";
inline constexpr char FeeItems[] = "26";
inline constexpr char Rooms[] = "34";
inline constexpr char StudyPlans[] = "38";
inline constexpr char OrderWordings[] = "39";
inline constexpr char Semesters[] = "43";

} // namespace kv::masterdata::rights
