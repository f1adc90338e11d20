#pragma once

namespace kv::documents {

// Adds the document-output windows (the template choice window) to the
// window registry.
void RegisterDocuments();

} // namespace kv::documents
