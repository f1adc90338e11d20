/*
 * Lays out a report whose rows and title figure both come from database queries, and compares the
 * placed texts with the inserted names. The layout runs the before-print hook, which selects the
 * rows and hands them to the report, so data must be inserted before layout() is called. A second
 * insert and layout show that neither figure nor rows are kept from the first run.
 */
#include "ReportTestUtil.h"

#include "core/Session.h"
#include "platform/db/Query.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace kv::report;
using kv::report::test::namedTexts;

class ReportOverQuery : public kv::test::DbTest {};

TEST_F(ReportOverQuery, RowsAndOwnQueriesComeFromTheDatabase)
{
    for (const char* name : {"Šmits prog", "Cers prog", "Čakste prog"})
        exec("INSERT INTO N_STUDPROGR (GNOS) VALUES (:G)", {{"G", QString::fromUtf8(name)}});
    auto& tr = kv::core::sessionTransaction();

    Report r;
    r.setBeforePrint([&] {
        r.setRows(kv::db::Query::select(tr, "SELECT GNOS FROM N_STUDPROGR WHERE GNOS LIKE :P "
                                            "ORDER BY GNOS COLLATE WIN1257_LV",
                                        {{"P", "% prog"}}));
        return true;
    });
    r.titleBand().setHeight(6).addExpr(queryValue(tr, "SELECT COUNT(*) FROM N_STUDPROGR WHERE GNOS LIKE :P",
                                                  [](const Context&) { return QVariantMap{{"P", "% prog"}}; }),
                                       {0, 0, 30, 5}).setName("count");
    r.detail().setHeight(6).addField("gnos", {0, 0, 80, 5}).setName("gnos");

    LayoutResult res = r.layout();
    ASSERT_TRUE(res.ok());
    EXPECT_EQ(namedTexts(res.document, "count"), QStringList({"3"}));
    // The collation puts Č after C and before Š; sorting by character code would give the same
    // order here.
    EXPECT_EQ(namedTexts(res.document, "gnos"), QStringList({"Cers prog", "Čakste prog", "Šmits prog"}));

    // Each layout reads the rows again.
    exec("INSERT INTO N_STUDPROGR (GNOS) VALUES ('Zariņš prog')");
    res = r.layout();
    EXPECT_EQ(namedTexts(res.document, "gnos").last(), "Zariņš prog");
    EXPECT_EQ(namedTexts(res.document, "count"), QStringList({"4"}));
}
