/*
 * Draws the setup states, the permission guide panel and the What's New window into PNG files,
 * first in the light look and then in the dark one. The command-line mode prepares Qt for
 * off-screen drawing, calls the renderer and turns an exception into a message and an exit code.
 * For each state the renderer builds a new model and page over one shared set of in-memory
 * services, grabs the widget as an image and saves it. A failure stops the run at once.
 */
#include "Sources/Quendra/SetupWindow/SetupPreviewRenderer.hpp"

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QLayout>
#include <QPixmap>
#include <stdexcept>
#include <unistd.h>

#include "Platform/Desktop/MemoryDesktop.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "Platform/ServiceManagement/LoginItem.hpp"
#include "Sources/Quendra/Basics/OffscreenQtApplication.hpp"
#include "Sources/Quendra/Menu/WhatsNewView.hpp"
#include "Sources/Quendra/CardWidgets/PreviewPalette.hpp"
#include "Sources/Quendra/SetupWindow/OnboardingModel.hpp"
#include "Sources/Quendra/SetupWindow/SetupContent.hpp"
#include "Sources/Quendra/PermissionGuide/GuideModel.hpp"
#include "Sources/Quendra/PermissionGuide/GuidePanelView.hpp"
#include "Sources/Quendra/PermissionGuide/GuideText.hpp"
#include "Sources/Quendra/PermissionGuide/PermissionGrants.hpp"
#include "Sources/Quendra/Settings/CommandWord.hpp"
#include "Sources/Quendra/Settings/KeyValueStore.hpp"
#include "Sources/Quendra/Settings/Settings.hpp"
#include "Sources/Quendra/Settings/SideFiles.hpp"

namespace quendra::SetupPreviewRenderer {
namespace {

// Draws the widget at its size, never shown on a screen, on the window background.
QImage draw(QWidget& widget) {
    // Must be set before show(), which is still needed so that Qt prepares the widget as it would
    // a visible one.
    widget.setAttribute(Qt::WA_DontShowOnScreen);
    widget.setAutoFillBackground(true);
    widget.show();
    // Applies the layout now; otherwise it would wait for an event loop pass that does not happen
    // between show() and grab().
    if (widget.layout()) widget.layout()->activate();
    QImage image = widget.grab().toImage();
    widget.hide();
    // The message identifies the widget by its object name, so callers set that name before
    // drawing.
    if (image.isNull()) throw std::runtime_error("could not draw " + widget.objectName().toStdString());
    return image;
}

// The path joins the list only after a successful save.
void write(const QImage& image, const std::filesystem::path& path, std::vector<std::filesystem::path>& written) {
    if (!image.save(QString::fromStdString(path.string()), "PNG"))
        throw std::runtime_error("could not write " + path.string());
    written.push_back(path);
}

// Everything the pages read, in memory: the settings of a new user (nothing stored), a desktop
// whose clock never runs, no guide.
struct StillServices {
    // Declaration order is construction order: settings is built from the store and the files, and
    // grants from the desktop, so those must stay above them.
    MemoryStore store;
    SideFiles files{std::filesystem::path("/nonexistent/quendra-render-setup")};
    Settings settings{store, files, [] { return false; }};
    desktop::MemoryDesktop desk;
    foundation::NotificationCenter center;
    PermissionGrants grants{desk.audioHardware(), desk.accessibility(), nullptr};
    servicemanagement::MemoryLoginItem loginItem;

    OnboardingModel::Services services() {
        return {settings, desk.dispatcher(), desk.audioHardware(), store, grants, nullptr, desk.application(),
                center, loginItem, {}, {}, nullptr};
    }
};

}  // namespace

std::vector<std::filesystem::path> renderAll(const std::filesystem::path& folder) {
    // The error_code form does not throw, and a folder that already exists is no error. The second
    // test refuses a path that is there but is not a folder.
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error || !std::filesystem::is_directory(folder))
        throw std::runtime_error("could not make the folder " + folder.string() +
                                 (error ? ": " + error.message() : std::string(": it is not a folder")));
    // A relative path, so it depends on the current folder. A missing icon gives a null pixmap and
    // the window icon is left alone.
    const QPixmap icon(QStringLiteral("Resources/AppIcon.png"));
    if (!icon.isNull()) QApplication::setWindowIcon(QIcon(icon));
    // Built once, before the loop, so the light and dark images of a state carry the same phrases.
    const std::vector<SetupPreviewEntry> entries = SetupPreviews::entries([] { return CommandWord::current(); });
    StillServices still;
    std::vector<std::filesystem::path> written;
    for (const bool dark : {false, true}) {
        const std::string suffix = dark ? "-dark" : "";
        // Made before the widgets of this pass and destroyed after them, so they are created and
        // drawn under one look.
        const ScopedPreviewLook look(dark);
        for (const SetupPreviewEntry& entry : entries) {
            // A new model for each entry keeps one state from leaking into the next. It is
            // declared before the content built on it, so the content is destroyed first.
            OnboardingModel model(still.services(), entry.preview.flow, {}, entry.preview);
            SetupContent content(model);
            content.setObjectName(QString::fromStdString(entry.name));
            content.setFixedSize(580, 520);
            write(draw(content), folder / (entry.name + suffix + ".png"), written);
        }
        GuideModel guide(SystemSettingsPane::accessibility, guideSystemVersion(), GuideDone::Step::waiting());
        GuidePanelView panel(guide, nullptr, true);
        panel.setObjectName("guide-panel");
        panel.adjustSize();
        write(draw(panel), folder / ("guide-panel" + suffix + ".png"), written);
        WhatsNewView::previewStates({still.settings, still.store, {}}, folder, dark ? "dark" : "light", suffix);
        // previewStates saves its images itself, so their names are repeated here by hand and must
        // match what it writes.
        for (const char* name : {"whats-new", "whats-new-existing-no-version"})
            written.push_back(folder / (name + suffix + ".png"));
    }
    return written;
}

int runMode(const std::string& folder) {
    // Qt reads these variables while the application object is being made, so they are set before
    // that and skipped when one already exists.
    if (!QCoreApplication::instance()) {
        // The same pictures on every machine: off screen, at a scale of 1.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_SCALE_FACTOR", "1");
        qunsetenv("QT_SCREEN_SCALE_FACTORS");
        qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    }
    // Nothing is printed but a failure: Qt's own notes of the off-screen platform are dropped.
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    // Puts the earlier message handler back on both ways out, the normal return and the failure.
    struct Restore {
        QtMessageHandler handler;
        ~Restore() { qInstallMessageHandler(handler); }
    } restore{previous};
    testing::offscreenQtApplication();
    try {
        renderAll(folder);
    } catch (const std::exception& failure) {
        // Written straight to the descriptor, because a Qt message would be swallowed by the
        // handler installed above.
        foundation::writeAll(STDERR_FILENO, std::string("--render-setup: ") + failure.what() + "\n");
        return 1;
    }
    return 0;
}

}  // namespace quendra::SetupPreviewRenderer
