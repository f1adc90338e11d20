#include "documents/RegisterDocuments.h"

#include "core/WindowIds.h"
#include "core/WindowRegistry.h"
#include "documents/TDiplLigumuTeksti.h"

namespace kv::documents {

void RegisterDocuments()
{
    kv::core::WindowRegistry::instance().add(QString::fromLatin1(kv::ids::TemplateTexts), &CreateTemplateChoiceWindow);
}

} // namespace kv::documents
