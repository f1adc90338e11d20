/*
 * Hands the registry the factory of the template choice window under its id; no window is created
 * here.
 */
#include "documents/RegisterDocuments.h"

#include "core/WindowIds.h"
#include "core/Registry.h"
#include "documents/TDiplLigumuTeksti.h"

namespace kv::documents {

void RegisterDocuments(kv::core::Registry& registry)
{
    registry.addWindow(QString::fromLatin1(kv::ids::TemplateTexts), &CreateTemplateChoiceWindow);
}

} // namespace kv::documents
