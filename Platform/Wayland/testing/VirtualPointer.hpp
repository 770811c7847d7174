#pragma once
// A pointer device of the test's own on a wlroots compositor (its virtual-pointer protocol),
// for as long as the object lives: a compositor without a pointer device gives its clients no
// pointer, so this one also makes the seat's pointer appear. Moves are absolute, in the output
// layout's pixels; each request is waited for.
#include <memory>
#include <string>

namespace waylanddesktop::testing {

class VirtualPointer {
public:
    explicit VirtualPointer(const std::string& display);  // check made()
    ~VirtualPointer();
    bool made() const;
    // To (x, y) of a layout `width` × `height` pixels.
    void moveTo(int x, int y, int width, int height);
    void press();    // the left button
    void release();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace waylanddesktop::testing
