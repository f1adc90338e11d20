/*
 * Adds the footer with the form's name and a year, taken from the print time and not from the
 * page's report year.
 */
#include "statereports/StatPage.h"

#include "platform/clock/Clock.h"
#include "statereports/StatLayout.h"

namespace kv::statereports {

using namespace kv::report;

void StatPage::addFormFooter()
{
    Band& f = m_rep.pageFooter().setHeight(6);
    f.addExpr([](const Context& c) { return QStringLiteral("1-augstskola, koledža ") + QString::number(c.printTime().date().year()); },
              {0, 0, 100, 5})
        .setFontSize(8)
        .setName(QStringLiteral("FormFooter"));
}

} // namespace kv::statereports
