#pragma once
// One wl_shm buffer of premultiplied ARGB pixels (QImage's ARGB32_Premultiplied on a little-endian
// machine), in a memfd mapped into this process. It is busy from its attach until the compositor
// releases it; only then may it be drawn into again. Private to this folder: it names libwayland's
// types.
#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <memory>

namespace waylanddesktop {

class ShmBuffer {
public:
    // Null when the memory cannot be had. `released` runs when the compositor gives it back.
    static std::unique_ptr<ShmBuffer> make(wl_shm* shm, int width, int height, std::function<void()> released);
    ~ShmBuffer();
    ShmBuffer(const ShmBuffer&) = delete;
    ShmBuffer& operator=(const ShmBuffer&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    int stride() const { return width_ * 4; }
    unsigned char* pixels() const { return pixels_; }
    bool busy() const { return busy_; }
    // Attaches it to `surface` (busy until released).
    void attach(wl_surface* surface);

private:
    ShmBuffer() = default;
    static void onRelease(void* data, wl_buffer* buffer);

    wl_buffer* buffer_ = nullptr;
    unsigned char* pixels_ = nullptr;
    size_t size_ = 0;
    int width_ = 0, height_ = 0;
    bool busy_ = false;
    std::function<void()> released_;
};

}  // namespace waylanddesktop
