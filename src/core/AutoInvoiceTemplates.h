#pragma once

// The automatic-invoice template editor as the student card opens it.
// Tuition finance owns the editor and provides it through the registry; the
// card's "Jauns" and "Labot" stay off while none is provided.

#include "core/Registry.h"

class QWidget;

namespace kv::core {

class AutoInvoiceTemplateEditor {
public:
    virtual ~AutoInvoiceTemplateEditor() = default;
    // Shows the editor modally: template key 0 a new template of the student,
    // a positive key that template, a negative key a new one filled from that
    // template. True when a template was saved.
    virtual bool editTemplate(QWidget* owner, int templateKey, int student) = 0;
};

inline AutoInvoiceTemplateEditor* AutoInvoiceTemplates()
{
    return Registry::instance().provided<AutoInvoiceTemplateEditor>();
}

} // namespace kv::core
