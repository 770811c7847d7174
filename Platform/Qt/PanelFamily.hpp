#pragma once
// A floating panel's parent and children among panels of its own kind, for the backends whose
// children must stay above their parent (QtPanels, the layer-shell panels): adopting a child
// takes it from any parent it had; a panel that goes leaves its parent and frees its children.
#include <algorithm>
#include <vector>

namespace qtdesktop {

template <class Panel>
class PanelFamily {
public:
    explicit PanelFamily(Panel& self) : self_(self) {}
    ~PanelFamily() {
        if (parent_) parent_->release(*this);
        for (PanelFamily* child : children_) child->parent_ = nullptr;
    }
    PanelFamily(const PanelFamily&) = delete;
    PanelFamily& operator=(const PanelFamily&) = delete;

    // False when it is this panel's child already.
    bool adopt(PanelFamily& child) {
        if (child.parent_ == this) return false;
        if (child.parent_) child.parent_->release(child);
        child.parent_ = this;
        children_.push_back(&child);
        return true;
    }
    // False when it is not this panel's child.
    bool release(PanelFamily& child) {
        auto found = std::find(children_.begin(), children_.end(), &child);
        if (found == children_.end()) return false;
        children_.erase(found);
        child.parent_ = nullptr;
        return true;
    }
    bool hasParent() const { return parent_ != nullptr; }
    Panel* parent() const { return parent_ ? &parent_->self_ : nullptr; }
    template <class Visit>
    void forEachChild(Visit visit) const {
        for (PanelFamily* child : children_) visit(child->self_);
    }

private:
    Panel& self_;
    PanelFamily* parent_ = nullptr;
    std::vector<PanelFamily*> children_;
};

}  // namespace qtdesktop
