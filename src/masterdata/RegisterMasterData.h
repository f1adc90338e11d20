#pragma once

namespace kv::core {
class Registry;
}

namespace kv::masterdata {

// Adds the master-data windows to the registry: the classifier window
// (kv::ids::Classifier, argument "TableName"), the teacher list
// (kv::ids::Teachers) and the programmes, courses and topics window
// (kv::ids::Programmes). Called once by src/app before the main window
// builds its menus.
void RegisterMasterDataWindows(kv::core::Registry& registry);

} // namespace kv::masterdata
