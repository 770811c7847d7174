#include "Platform/Qt/QtMenuRenderer.hpp"

#include <QAction>
#include <QKeySequence>
#include <algorithm>

#include "Platform/Foundation/RunLoop.hpp"

namespace qtdesktop {

namespace {

// A text as a QAction takes it, where "&" marks the access key: each "&" of the text doubled.
QString literal(const std::string& text) { return QString::fromStdString(text).replace("&", "&&"); }

// A QMenu draws one line per action, so a subtitle follows its title after a dash; the access
// key's letter is marked.
QString actionText(const appkit::MenuItem& item, const appkit::MenuItemKey& key) {
    const std::size_t at = key.accessKeyAt.value_or(item.title.size());
    QString text = literal(item.title.substr(0, at));
    if (key.accessKeyAt) {
        text += QLatin1Char('&');
        text += literal(item.title.substr(at));
    }
    if (!item.subtitle.empty()) text += QString::fromUtf8(" \u2014 ") + literal(item.subtitle);
    return text;
}

// A QMenu takes each action's font but not its colour, so an information line keeps only its
// weight and size here.
QFont infoFont(QFont font, const appkit::InfoTitleStyle& style) {
    font.setBold(style.bold);
    if (style.pointSizeDelta != 0 && font.pointSizeF() > 0)
        font.setPointSizeF(std::max(1.0, font.pointSizeF() + style.pointSizeDelta));
    return font;
}

}  // namespace

QtMenuRenderer::QtMenuRenderer(QMenu& target) : target_(target) {
    QObject::connect(&target_, &QMenu::aboutToShow, &target_, [this] {
        if (!menu_) return;
        if (auto delegate = menu_->delegate()) {
            delegate->menuNeedsUpdate(*menu_);
            delegate->menuWillOpen(*menu_);
        }
    });
    QObject::connect(&target_, &QMenu::aboutToHide, &target_, [this] {
        if (!menu_) return;
        if (auto delegate = menu_->delegate()) delegate->menuDidClose(*menu_);
    });
}

QtMenuRenderer::~QtMenuRenderer() {
    for (auto& weak : watched_)
        if (auto menu = weak.lock()) unwatch(*menu);
    QObject::disconnect(&target_, nullptr, &target_, nullptr);
}

void QtMenuRenderer::show(std::shared_ptr<appkit::Menu> menu) {
    menu_ = std::move(menu);
    redraw();
}

void QtMenuRenderer::drawFor(appkit::MenuPlace place) {
    if (place == place_) return;
    place_ = place;
    redraw();
}

void QtMenuRenderer::redrawSoon() {
    if (redrawQueued_) return;
    redrawQueued_ = true;
    QMetaObject::invokeMethod(&context_, [this] { redraw(); }, Qt::QueuedConnection);
}

void QtMenuRenderer::redraw() {
    redrawQueued_ = false;
    for (auto& weak : watched_)
        if (auto menu = weak.lock()) unwatch(*menu);
    watched_.clear();
    target_.clear();
    for (auto& submenu : submenus_)
        if (submenu) submenu->deleteLater();
    submenus_.clear();
    if (menu_) fill(target_, *menu_);
}

void QtMenuRenderer::watch(appkit::Menu& menu) {
    // Never redrawn inside the observer: redrawing replaces the observers.
    menu.onChange([this] { redrawSoon(); });
}

void QtMenuRenderer::unwatch(appkit::Menu& menu) { menu.onChange(nullptr); }

void QtMenuRenderer::fill(QMenu& into, appkit::Menu& menu) {
    watch(menu);
    for (const auto& item : menu.items()) {
        if (item->hidden) continue;
        if (item->isSeparator) {
            into.addSeparator();
            continue;
        }
        const appkit::MenuItemKey key = appkit::menuItemKey(*item, place_);
        QAction* action = into.addAction(actionText(*item, key));
        action->setEnabled(item->enabled);
        if (item->infoTitleStyle) action->setFont(infoFont(into.font(), *item->infoTitleStyle));
        if (item->checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (!item->toolTip.empty()) action->setToolTip(QString::fromStdString(item->toolTip));
        if (!key.shortcut.empty()) {
            action->setShortcut(QKeySequence(QString::fromStdString(key.shortcut)));
            action->setShortcutVisibleInContextMenu(true);
        }
        if (item->submenu) {
            auto* submenu = new QMenu(QString::fromStdString(item->title), &target_);
            submenus_.emplace_back(submenu);
            fill(*submenu, *item->submenu);
            watched_.push_back(item->submenu);
            action->setMenu(submenu);
            continue;
        }
        std::weak_ptr<appkit::MenuItem> weak = item;
        QObject::connect(action, &QAction::triggered, &target_, [weak] {
            // After the click has closed the menu, as a choice from a menu does.
            foundation::RunLoop::main().post([weak] {
                if (auto chosen = weak.lock())
                    if (chosen->action && chosen->enabled) chosen->action();
            });
        });
    }
    if (&menu == menu_.get()) watched_.push_back(menu_);
}

}  // namespace qtdesktop
