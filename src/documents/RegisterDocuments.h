#pragma once

namespace kv::core {
class Registry;
}

namespace kv::documents {

// Adds the document-output windows (the template choice window) to the
// registry.
void RegisterDocuments(kv::core::Registry& registry);

} // namespace kv::documents
