/*
 * Shows alerts, file dialogs, the about box and floating panels as Qt widgets. Alerts and file
 * dialogs are built on the stack, block in exec() and are then turned into plain answers, while
 * the about box is kept and reused between showings. Floating panels, and the pointer position if
 * it offers one, come from a substituted source when one has been set, otherwise from a frameless
 * Qt window class. Frames cross between the two coordinate systems through the same conversion
 * pair, using the main screen's height at the time of the call.
 */
#include "Platform/Qt/QtPanels.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include "Platform/Desktop/MemoryAppKit.hpp"
#include "Platform/Qt/PanelContent.hpp"
#include "Platform/Qt/PanelFamily.hpp"
#include "Platform/Qt/QtGeometry.hpp"
#include "Platform/Qt/QtImages.hpp"
#include "Platform/Xlib/X11WindowTypes.hpp"

#include <algorithm>
#include <functional>
#include <vector>

namespace qtdesktop {
namespace {

// The switch has no default; a value outside the enumerators falls through to the warning icon.
QMessageBox::Icon iconFor(appkit::AlertStyle style) {
    switch (style) {
        case appkit::AlertStyle::informational: return QMessageBox::Information;
        case appkit::AlertStyle::warning: return QMessageBox::Warning;
        case appkit::AlertStyle::critical: return QMessageBox::Critical;
    }
    return QMessageBox::Warning;
}

enum class FileDialogKind { open, save };

// "Files (*.txt *.csv)" for the extensions; none for every file.
QString nameFilter(const std::vector<std::string>& types) {
    // The types are bare extensions: "txt" becomes "*.txt". An empty list would give "Files ()",
    // so the caller asks for a filter only when there are types.
    QStringList patterns;
    for (const auto& type : types) patterns << "*." + QString::fromStdString(type);
    return "Files (" + patterns.join(' ') + ")";
}

// Gives no path when the dialog is cancelled or nothing is selected. Each option is applied only
// when it is non-empty, which leaves Qt's own default in place otherwise.
std::optional<std::filesystem::path> runFileDialog(const appkit::FilePanelOptions& options, FileDialogKind kind) {
    QFileDialog dialog;
    dialog.setWindowTitle(options.message.empty() ? QString("Quendra") : QString::fromStdString(options.message));
    dialog.setWindowIcon(applicationIcon());
    const bool saving = kind == FileDialogKind::save;
    dialog.setAcceptMode(saving ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving must accept a name that does not exist yet; opening must not.
    dialog.setFileMode(saving ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!options.types.empty()) {
        dialog.setNameFilter(nameFilter(options.types));
        // A name typed without an extension gets the first type: with types "txt" and "csv",
        // "notes" comes back as "notes.txt".
        if (saving) dialog.setDefaultSuffix(QString::fromStdString(options.types.front()));
    }
    if (!options.directory.empty()) dialog.setDirectory(QFile::decodeName(options.directory.native().c_str()));
    if (!options.prompt.empty()) dialog.setLabelText(QFileDialog::Accept, QString::fromStdString(options.prompt));
    if (saving && !options.proposedName.empty()) dialog.selectFile(QString::fromStdString(options.proposedName));
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    const QStringList chosen = dialog.selectedFiles();
    if (chosen.isEmpty() || chosen.front().isEmpty()) return std::nullopt;
    // encodeName mirrors the decodeName used for the directory, so paths go in and out in the file
    // system's own encoding.
    return std::filesystem::path(QFile::encodeName(chosen.front()).toStdString());
}

// The window's moves and resizes, by the program or the window system, reach the observer.
class FrameWatcher final : public QObject {
public:
    // Keeps a reference to the panel's function, not a copy, so an observer set later is the one
    // called. The function must outlive this filter.
    explicit FrameWatcher(std::function<void()>& observer) : observer_(observer) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && observer_) observer_();
        // The base class returns false, so the window still handles the event itself.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()>& observer_;
};

// One implementation for X11 and Wayland; only X11 lets a program place its windows.
class QtFloatingPanel final : public appkit::FloatingPanel {
public:
    // The window flags are set before winId() creates the native window. frameObserver_ is still
    // empty while setFrame runs here, so the initial placement is not reported.
    QtFloatingPanel(const appkit::FloatingPanelStyle& style, const appkit::Rect& frame) : watcher_(frameObserver_) {
        Qt::WindowFlags flags = Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus;
        // Level 0 stacks like an ordinary window; level 1 and up stay on top.
        if (style.level > 0) flags |= Qt::WindowStaysOnTopHint;
        window_.setWindowFlags(flags);
        window_.setAttribute(Qt::WA_ShowWithoutActivating);
        window_.setAttribute(Qt::WA_TranslucentBackground);
        window_.installEventFilter(&watcher_);
        setIgnoresMouseEvents(style.ignoresMouseEvents);
        setFrame(frame);
        // On X11 the window manager keeps a notification above the others, unfocused.
        if (QGuiApplication::platformName() == "xcb") x11desktop::markAsNotificationWindow(window_.winId());
    }
    void setFrame(const appkit::Rect& frame) override { window_.setGeometry(toQtRect(frame, mainScreenHeight())); }
    appkit::Rect frame() const override { return fromQtRect(window_.geometry(), mainScreenHeight()); }
    void orderFront() override {
        // Out of the taskbar's window list and the pager, set anew for each showing.
        if (!window_.isVisible() && QGuiApplication::platformName() == "xcb")
            x11desktop::keepOutOfTaskbarAndPager(window_.winId());
        window_.show();
        // Visible children are raised after the parent is shown, so they end up above it; hidden
        // ones stay hidden.
        family_.forEachChild([](QtFloatingPanel& child) {
            if (child.window_.isVisible()) child.window_.raise();
        });
    }
    void orderOut() override { window_.hide(); }
    bool isVisible() const override { return window_.isVisible(); }
    // The attribute covers Qt's own event delivery and the flag covers the window system's. In the
    // constructor no native window exists yet, so the flag goes to the widget; once winId() or
    // show() has created one, it goes to the handle.
    void setIgnoresMouseEvents(bool ignores) override {
        ignores_ = ignores;
        window_.setAttribute(Qt::WA_TransparentForMouseEvents, ignores);
        // On the live window: changing a shown widget's window flags would hide it.
        if (QWindow* handle = window_.windowHandle())
            handle->setFlag(Qt::WindowTransparentForInput, ignores);
        else
            window_.setWindowFlag(Qt::WindowTransparentForInput, ignores);
    }
    bool ignoresMouseEvents() const override { return ignores_; }
    void setAlphaValue(double alpha) override { window_.setWindowOpacity(alpha); }
    double alphaValue() const override { return window_.windowOpacity(); }
    void setContent(QWidget* content) override { content_.set(content); }
    // The child must be a panel of this class, because the cast is unchecked. When the family
    // refuses the adoption, the windows are left as they were.
    void addChild(appkit::FloatingPanel& child) override {
        auto& qtChild = static_cast<QtFloatingPanel&>(child);
        if (!family_.adopt(qtChild.family_)) return;
        // Called for its effect: winId() creates the native window, without which windowHandle()
        // would be null on the next lines.
        qtChild.window_.winId();
        window_.winId();
        // A transient child is kept above its parent by the window manager.
        qtChild.window_.windowHandle()->setTransientParent(window_.windowHandle());
    }
    // The transient parent is cleared only if the family did release the child, so a call for a
    // panel that is not a child here changes nothing.
    void removeChild(appkit::FloatingPanel& child) override {
        auto& qtChild = static_cast<QtFloatingPanel&>(child);
        if (!family_.release(qtChild.family_)) return;
        if (QWindow* handle = qtChild.window_.windowHandle()) handle->setTransientParent(nullptr);
    }
    bool hasParent() const override { return family_.hasParent(); }
    // An empty function ends the reports, since the watcher tests it before each call.
    void setFrameObserver(std::function<void()> observer) override { frameObserver_ = std::move(observer); }

private:
    // The order of these members matters: the watcher binds to the function above it, and
    // destruction runs in reverse, so the window goes before its event filter and the filter
    // before the function.
    std::function<void()> frameObserver_;
    FrameWatcher watcher_;
    QWidget window_;
    PanelContent content_{window_};
    bool ignores_ = false;
    PanelFamily<QtFloatingPanel> family_{*this};
};

}  // namespace

// about stays null until the first showing; a null floatingPanels means panels are made as Qt
// windows.
struct QtPanels::Impl {
    std::unique_ptr<QMessageBox> about;
    std::shared_ptr<FloatingPanelSource> floatingPanels;
};

QtPanels::QtPanels() : impl_(std::make_unique<Impl>()) {}
QtPanels::~QtPanels() = default;

// The empty title leaves out the check box, so only the button's index matters.
int QtPanels::runModal(const appkit::Alert& alert) { return runAlert(alert, {}).button; }

// The answer's button is an index into alert.buttons, or 0 for the single "OK" put in when that
// list is empty.
appkit::AlertAnswer QtPanels::runAlert(const appkit::Alert& alert, const std::string& suppressionTitle) {
    QMessageBox box;
    box.setWindowTitle("Quendra");
    box.setWindowIcon(applicationIcon());
    box.setIcon(iconFor(alert.style));
    box.setText(QString::fromStdString(alert.messageText));
    box.setInformativeText(QString::fromStdString(alert.informativeText));
    // At least one title is guaranteed here, which buttons.front() and buttons.size() - 1 below
    // rely on.
    std::vector<std::string> titles = alert.buttons.empty() ? std::vector<std::string>{"OK"} : alert.buttons;
    std::vector<QPushButton*> buttons;
    for (size_t index = 0; index < titles.size(); ++index)
        buttons.push_back(box.addButton(QString::fromStdString(titles[index]),
                                        index == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole));
    box.setDefaultButton(buttons.front());
    // A missing or out-of-range cancel index means the last button: with three buttons, an index
    // of 5 gives 2.
    const size_t cancel = alert.cancelButton && *alert.cancelButton < buttons.size() ? *alert.cancelButton
                                                                                     : buttons.size() - 1;
    // Named explicitly because Qt picks no Escape button by itself when several buttons have the
    // reject role.
    box.setEscapeButton(buttons[cancel]);
    QCheckBox* suppression = nullptr;
    if (!suppressionTitle.empty()) {
        suppression = new QCheckBox(QString::fromStdString(suppressionTitle));
        box.setCheckBox(suppression);  // the box owns it
    }
    box.exec();
    // Read while the box, and with it the check box, still exists.
    const bool suppressed = suppression && suppression->isChecked();
    for (size_t index = 0; index < buttons.size(); ++index)
        if (box.clickedButton() == buttons[index]) return {static_cast<int>(index), suppressed};
    return {static_cast<int>(cancel), suppressed};  // closed some other way: as Escape
}

std::optional<std::filesystem::path> QtPanels::runOpenPanel(const appkit::FilePanelOptions& options) {
    return runFileDialog(options, FileDialogKind::open);
}

std::optional<std::filesystem::path> QtPanels::runSavePanel(const appkit::FilePanelOptions& options) {
    return runFileDialog(options, FileDialogKind::save);
}

// Does not block. A second call rewrites the text of the same box and brings it forward if it is
// already open.
void QtPanels::showAboutPanel(const appkit::AboutPanelOptions& options) {
    if (!impl_->about) {
        impl_->about = std::make_unique<QMessageBox>();
        impl_->about->setWindowTitle("About Quendra");
        impl_->about->setIconPixmap(applicationIcon().pixmap(64, 64));
        impl_->about->setStandardButtons(QMessageBox::Close);
        impl_->about->setTextFormat(Qt::RichText);
        impl_->about->setModal(false);
    }
    // The box renders rich text, so each inserted string is escaped first: "a<b" becomes "a&lt;b"
    // and shows as typed. Escaping also covers double quotes, which keeps a link inside its href
    // attribute.
    QString text = "<b>Quendra</b><br>Version " + QString::fromStdString(options.applicationVersion).toHtmlEscaped() +
                   " (" + QString::fromStdString(options.version).toHtmlEscaped() + ")";
    // The link wraps the credits, so without credits it does not appear.
    if (!options.credits.empty()) {
        QString credits = QString::fromStdString(options.credits).toHtmlEscaped();
        if (!options.creditsLink.empty())
            credits = "<a href=\"" + QString::fromStdString(options.creditsLink).toHtmlEscaped() + "\">" + credits +
                      "</a>";
        text += "<br><br>" + credits;
    }
    // Line breaks are replaced after escaping; the other way round, the "<br>" tags would be
    // escaped and shown as text.
    if (!options.acknowledgements.empty())
        text += "<br><br>" + QString::fromStdString(options.acknowledgements).toHtmlEscaped().replace("\n", "<br>");
    impl_->about->setText(text);
    impl_->about->show();
    impl_->about->raise();
    impl_->about->activateWindow();
}

std::shared_ptr<appkit::FloatingPanel> QtPanels::makeFloatingPanel(const appkit::FloatingPanelStyle& style,
                                                                   const appkit::Rect& frame) {
    // The source is consulted at creation, so panels made earlier keep their kind when it changes.
    if (impl_->floatingPanels) return impl_->floatingPanels->makeFloatingPanel(style, frame);
    return std::make_shared<QtFloatingPanel>(style, frame);
}

bool QtPanels::showsFloatingPanels() const { return !impl_->floatingPanels || impl_->floatingPanels->showsPanels(); }

namespace {

// Hands out in-memory panels instead of windows. Having no pointer location, it lets mouseLocation
// fall back to the real cursor.
class UnshownPanels final : public FloatingPanelSource {
public:
    std::shared_ptr<appkit::FloatingPanel> makeFloatingPanel(const appkit::FloatingPanelStyle& style,
                                                             const appkit::Rect& frame) override {
        return std::make_shared<desktop::MemoryFloatingPanel>(style, frame);
    }
    std::optional<appkit::Point> pointerLocation() const override { return std::nullopt; }
    bool showsPanels() const override { return false; }
};

}  // namespace

std::shared_ptr<FloatingPanelSource> unshownFloatingPanels() { return std::make_shared<UnshownPanels>(); }

// Null brings back the Qt windows for panels made from then on.
void QtPanels::useFloatingPanels(std::shared_ptr<FloatingPanelSource> source) {
    impl_->floatingPanels = std::move(source);
}

appkit::Point QtPanels::mouseLocation() const {
    if (impl_->floatingPanels)
        if (auto over = impl_->floatingPanels->pointerLocation()) return *over;
    QPoint at = QCursor::pos();
    // The point is converted as an empty rectangle, so it lands in the same coordinates as the
    // panels' frames.
    return fromQtRect(QRect(at, QSize(0, 0)), mainScreenHeight()).origin;
}

// Null before the first showAboutPanel; the box stays owned by this object.
QMessageBox* QtPanels::aboutPanel() const { return impl_->about.get(); }

}  // namespace qtdesktop
