#pragma once

// The rights codes of document output, as the rights editor lists them.
namespace kv::documents::rights {

inline constexpr char TemplateTexts[] = "20"; // diploma and contract texts

} // namespace kv::documents::rights
