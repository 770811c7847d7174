#pragma once
// A published property of an observable object: assigning it tells the owner's will-change
// observers, changes the value, tells the property's own observers, then hands the new value to
// its writer (which stores it under its key at once). Main loop only.
#include "Platform/Foundation/Observers.hpp"

#include <functional>
#include <utility>

namespace quendra {

class Settings;

template <class T>
class Published {
public:
    const T& get() const noexcept { return value_; }
    operator const T&() const noexcept { return value_; }

    [[nodiscard]] foundation::Subscription subscribe(
        std::function<void(const T&)> observer,
        foundation::Delivery delivery = foundation::Delivery::mainLoop) {
        return observers_.subscribe(std::move(observer), delivery);
    }

protected:
    friend class Settings;
    // Sets the value during creation: nobody is told and nothing is written.
    void initialize(T value) { value_ = std::move(value); }
    void assign(T value) {
        if (willChange_) willChange_->notify();
        value_ = std::move(value);
        observers_.notify(value_);
    }
    void bind(foundation::ObserverList<>* willChange) { willChange_ = willChange; }

    T value_{};
    foundation::ObserverList<T> observers_;
    foundation::ObserverList<>* willChange_ = nullptr;
};

// A published property that anyone may set; its writer stores it.
template <class T>
class Property : public Published<T> {
public:
    void set(T value) {
        this->assign(std::move(value));
        if (writer_) writer_(this->value_);
    }
    Property& operator=(T value) {
        set(std::move(value));
        return *this;
    }

private:
    friend class Settings;
    std::function<void(const T&)> writer_;
};

}  // namespace quendra
