#include "Platform/ATSPI/ATSPIRoles.hpp"

#include <atspi/atspi-constants.h>
#include <gtest/gtest.h>

namespace accessibility {
namespace {

TEST(ATSPIRoles, TheReplyPickerGetsItsRoleNames) {
    struct Row { int role; bool multiLine; const char* name; };
    const Row rows[] = {
        {ATSPI_ROLE_DOCUMENT_WEB, false, "AXWebArea"},     {ATSPI_ROLE_STATIC, false, "AXStaticText"},
        {ATSPI_ROLE_LABEL, false, "AXStaticText"},         {ATSPI_ROLE_PARAGRAPH, true, "AXStaticText"},
        {ATSPI_ROLE_TEXT, true, "AXTextArea"},             {ATSPI_ROLE_TERMINAL, false, "AXTextArea"},
        {ATSPI_ROLE_ENTRY, false, "AXTextField"},          {ATSPI_ROLE_PASSWORD_TEXT, true, "AXTextField"},
        {ATSPI_ROLE_LIST_BOX, false, "AXList"},            {ATSPI_ROLE_TREE, false, "AXOutline"},
        {ATSPI_ROLE_TABLE, false, "AXTable"},              {ATSPI_ROLE_TOOL_BAR, false, "AXToolbar"},
        {ATSPI_ROLE_PAGE_TAB_LIST, false, "AXTabGroup"},   {ATSPI_ROLE_MENU, false, "AXMenu"},
        {ATSPI_ROLE_PUSH_BUTTON, false, "AXButton"},       {ATSPI_ROLE_COMBO_BOX, false, "AXComboBox"},
        {ATSPI_ROLE_LANDMARK, false, "AXGroup"},           {ATSPI_ROLE_FOOTER, false, "AXGroup"},
    };
    for (const auto& row : rows) EXPECT_EQ(roleName(row.role, row.multiLine), row.name) << row.role;
}

TEST(ATSPIRoles, LandmarksComeFromTheFirstXmlRole) {
    EXPECT_EQ(landmarkSubrole("contentinfo"), "AXLandmarkContentInfo");
    EXPECT_EQ(landmarkSubrole("banner"), "AXLandmarkBanner");
    EXPECT_EQ(landmarkSubrole("navigation region"), "AXLandmarkNavigation");
    EXPECT_EQ(landmarkSubrole("article"), "");
    EXPECT_EQ(landmarkSubrole(""), "");
}

}  // namespace
}  // namespace accessibility
