// The links of ministry functions to templates, as the settings pages and the set-up wizard both
// edit them: one link row per function and template, counting the function in the template.
#include "ui/uTemplateLinks.h"

#include "testsupport/FixedRows.h"
#include "testsupport/QtPrinters.h"

#include <gtest/gtest.h>

using namespace TemplateLinks;
using kestrova::test::TTemplateLinkRows;

TEST(TemplateLinks, AddingAndRemovingAFunctionCountsItInOneLink)
{
    TTemplateLinkRows links;
    const struct
    {
        bool add;
        QString templateId;
        QString functionOrLink;
        QString linkId; // after the step, empty when the link is gone
        int count;
        int rows;
    } steps[] = {
        {true, "{T1}", "{F2}", "{N1}", 1, 2},  // a new link
        {true, "{T1}", "{F2}", "{N1}", 2, 2},  // the same function again: count 2, no second row
        {true, "{T2}", "{F2}", "{N2}", 1, 3},  // another template has its own link
        {true, "{T1}", "{F1}", "{L1}", 3, 3},  // a stored link counts on
        {true, "{t1}", "{f1}", "{L1}", 4, 3},  // keys in other letter case name the same link
        {false, "", "{N1}", "{N1}", 1, 3},     // 2 -> 1
        {false, "", "{N1}", "", 0, 2},         // 1 -> the link row goes
    };
    for (const auto &s : steps) {
        if (s.add) {
            const TTemplateLink link = AddFunctionToTemplate(links.table, s.templateId, s.functionOrLink);
            EXPECT_EQ(link.LinkID, s.linkId);
            EXPECT_EQ(link.Count, s.count);
        } else {
            const std::optional<TTemplateLink> link = RemoveFunctionFromTemplate(links.table, s.functionOrLink);
            ASSERT_TRUE(link);
            EXPECT_EQ(link->LinkID, s.linkId);
            EXPECT_EQ(link->Count, s.count);
        }
        EXPECT_EQ(links.table.GetRecordCount(), s.rows);
    }
    EXPECT_FALSE(RemoveFunctionFromTemplate(links.table, QStringLiteral("{N1}")));
}

TEST(TemplateLinks, ALinkNodeShowsTheFunctionWithItsCount)
{
    EXPECT_EQ(LinkNodeText(QStringLiteral("Lector"), 2), QStringLiteral("Lector (2)"));
    EXPECT_EQ(LinkNodeText(QStringLiteral("Reader"), 2), QStringLiteral("Reader (2)"));
}
