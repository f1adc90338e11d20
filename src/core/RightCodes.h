#pragma once

// The rights codes of the application core's own windows, as the rights
// editor lists them (core/Rights.cpp). Each subsystem keeps its codes in a
// header of its own (masterdata/MasterRights.h, documents/DocumentRights.h);
// codes of subsystems not built yet that existing windows already check live
// in core under that subsystem's name (FinanceRights.h, TeachingRights.h).
namespace kv::core::rights {

inline constexpr char SystemSettings[] = "11";
inline constexpr char UserRights[] = "12";
inline constexpr char Backup[] = "14";

} // namespace kv::core::rights
