/*
 * Swaps the widget shown in a panel's window, unparenting the old one first so that destroying the
 * window cannot delete it.
 */
#include "Platform/Qt/PanelContent.hpp"

#include <QVBoxLayout>

namespace qtdesktop {

PanelContent::~PanelContent() {
    if (content_) content_->setParent(nullptr);
}

void PanelContent::set(QWidget* content) {
    if (content_) content_->setParent(nullptr);
    content_ = content;
    if (!content_) return;
    // A widget takes a new layout only once its old one is gone.
    delete window_.layout();
    auto* layout = new QVBoxLayout(&window_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content_);
}

}  // namespace qtdesktop
