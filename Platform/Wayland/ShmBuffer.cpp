#include "Platform/Wayland/ShmBuffer.hpp"

#include <sys/mman.h>
#include <unistd.h>

namespace waylanddesktop {

void ShmBuffer::onRelease(void* data, wl_buffer*) {
    auto* self = static_cast<ShmBuffer*>(data);
    self->busy_ = false;
    if (self->released_) self->released_();
}

std::unique_ptr<ShmBuffer> ShmBuffer::make(wl_shm* shm, int width, int height, std::function<void()> released) {
    static const wl_buffer_listener listener = {&ShmBuffer::onRelease};
    if (!shm || width <= 0 || height <= 0) return nullptr;
    std::unique_ptr<ShmBuffer> made(new ShmBuffer);
    made->width_ = width;
    made->height_ = height;
    made->size_ = size_t(width) * size_t(height) * 4;
    const int fd = ::memfd_create("quendra-panel", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (::ftruncate(fd, off_t(made->size_)) != 0) {
        ::close(fd);
        return nullptr;
    }
    void* mapped = ::mmap(nullptr, made->size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mapped == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    made->pixels_ = static_cast<unsigned char*>(mapped);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(made->size_));
    made->buffer_ = wl_shm_pool_create_buffer(pool, 0, width, height, made->stride(), WL_SHM_FORMAT_ARGB8888);
    wl_shm_pool_destroy(pool);
    ::close(fd);
    wl_buffer_add_listener(made->buffer_, &listener, made.get());
    made->released_ = std::move(released);
    return made;
}

ShmBuffer::~ShmBuffer() {
    if (buffer_) wl_buffer_destroy(buffer_);
    if (pixels_) ::munmap(pixels_, size_);
}

void ShmBuffer::attach(wl_surface* surface) {
    wl_surface_attach(surface, buffer_, 0, 0);
    busy_ = true;
}

}  // namespace waylanddesktop
