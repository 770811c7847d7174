/*
 * Translates AT-SPI role numbers into AX role and subrole names through fixed tables, without
 * calling any application. The role table is the basis for more than naming: the window test is
 * derived from it, and attribute reads look for landmarks only where it gives "AXGroup". Moving a
 * role to another name can therefore change how windows and landmarks are found.
 */
#include "Platform/ATSPI/ATSPIRoles.hpp"

#include <atspi/atspi-constants.h>

namespace accessibility {

std::string roleName(int role, bool multiLine) {
    switch (role) {
    case ATSPI_ROLE_APPLICATION: return "AXApplication";
    case ATSPI_ROLE_FRAME:
    case ATSPI_ROLE_WINDOW:
    case ATSPI_ROLE_DIALOG:
    case ATSPI_ROLE_FILE_CHOOSER:
    case ATSPI_ROLE_ALERT: return "AXWindow";
    // Stays a single-line field whatever `multiLine` says; the subrole marks it as a password
    // field.
    case ATSPI_ROLE_PASSWORD_TEXT: return "AXTextField";
    case ATSPI_ROLE_ENTRY:
    case ATSPI_ROLE_SPIN_BUTTON: return multiLine ? "AXTextArea" : "AXTextField";
    case ATSPI_ROLE_TEXT:
    case ATSPI_ROLE_TERMINAL:
    case ATSPI_ROLE_DOCUMENT_TEXT:
    // Only ATSPI_ROLE_TEXT depends on `multiLine` here; the other three are text areas even when
    // it is false.
    case ATSPI_ROLE_EDITBAR: return multiLine || role != ATSPI_ROLE_TEXT ? "AXTextArea" : "AXTextField";
    case ATSPI_ROLE_COMBO_BOX: return "AXComboBox";
    case ATSPI_ROLE_DOCUMENT_WEB:
    case ATSPI_ROLE_DOCUMENT_FRAME:
    case ATSPI_ROLE_HTML_CONTAINER: return "AXWebArea";
    case ATSPI_ROLE_PUSH_BUTTON:
    case ATSPI_ROLE_TOGGLE_BUTTON: return "AXButton";
    case ATSPI_ROLE_CHECK_BOX: return "AXCheckBox";
    case ATSPI_ROLE_RADIO_BUTTON: return "AXRadioButton";
    case ATSPI_ROLE_LINK: return "AXLink";
    case ATSPI_ROLE_LABEL:
    case ATSPI_ROLE_PARAGRAPH:
    case ATSPI_ROLE_STATIC:
    case ATSPI_ROLE_CAPTION:
    case ATSPI_ROLE_HEADING: return "AXStaticText";
    case ATSPI_ROLE_IMAGE:
    case ATSPI_ROLE_ICON: return "AXImage";
    case ATSPI_ROLE_MENU_BAR: return "AXMenuBar";
    case ATSPI_ROLE_MENU: return "AXMenu";
    case ATSPI_ROLE_MENU_ITEM:
    case ATSPI_ROLE_CHECK_MENU_ITEM:
    case ATSPI_ROLE_RADIO_MENU_ITEM: return "AXMenuItem";
    case ATSPI_ROLE_LIST:
    case ATSPI_ROLE_LIST_BOX: return "AXList";
    case ATSPI_ROLE_TABLE:
    case ATSPI_ROLE_TREE_TABLE: return "AXTable";
    case ATSPI_ROLE_TREE: return "AXOutline";
    case ATSPI_ROLE_SCROLL_PANE: return "AXScrollArea";
    case ATSPI_ROLE_SLIDER: return "AXSlider";
    case ATSPI_ROLE_TOOL_BAR: return "AXToolbar";
    case ATSPI_ROLE_PAGE_TAB_LIST: return "AXTabGroup";
    case ATSPI_ROLE_PANEL:
    case ATSPI_ROLE_FILLER:
    case ATSPI_ROLE_SECTION:
    case ATSPI_ROLE_FORM:
    case ATSPI_ROLE_GROUPING:
    case ATSPI_ROLE_LANDMARK:
    case ATSPI_ROLE_HEADER:
    case ATSPI_ROLE_FOOTER: return "AXGroup";
    // Also covers roles that newer libraries may add, so the result is never empty.
    default: return "AXUnknown";
    }
}

std::string subroleName(int role) { return role == ATSPI_ROLE_PASSWORD_TEXT ? "AXSecureTextField" : ""; }

std::string landmarkSubrole(const std::string& xmlRoles) {
    static const std::pair<const char*, const char*> landmarks[] = {
        {"contentinfo", "AXLandmarkContentInfo"}, {"banner", "AXLandmarkBanner"},
        {"navigation", "AXLandmarkNavigation"},   {"main", "AXLandmarkMain"},
        {"complementary", "AXLandmarkComplementary"}, {"search", "AXLandmarkSearch"},
        {"region", "AXLandmarkRegion"}};
    // The first of its space-separated roles names the landmark.
    const std::string first = xmlRoles.substr(0, xmlRoles.find(' '));
    for (const auto& [xmlRole, subrole] : landmarks)
        if (first == xmlRole) return subrole;
    return "";
}

// `multiLine` has no influence on the window roles, so false is passed for it.
bool isWindowRole(int role) { return roleName(role, false) == "AXWindow"; }

bool isPasswordRole(int role) { return role == ATSPI_ROLE_PASSWORD_TEXT; }

}  // namespace accessibility
