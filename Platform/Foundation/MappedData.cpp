#include "Platform/Foundation/MappedData.hpp"

#include "Platform/Foundation/Error.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace foundation {

MappedData::Mapping::~Mapping() {
    if (bytes) ::munmap(const_cast<std::byte*>(bytes), size);
}

MappedData MappedData::map(const std::filesystem::path& path) {
    int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) throw Error::posix(errno, "Cannot open " + path.string(), path);
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) {
        int code = errno;
        ::close(descriptor);
        throw Error::posix(code, "Cannot read the size of " + path.string(), path);
    }
    auto mapping = std::make_shared<Mapping>();
    mapping->size = size_t(info.st_size);
    // An empty file cannot be mapped; it is simply no bytes.
    if (mapping->size > 0) {
        void* address = ::mmap(nullptr, mapping->size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        if (address == MAP_FAILED) {
            int code = errno;
            ::close(descriptor);
            throw Error::posix(code, "Cannot map " + path.string(), path);
        }
        mapping->bytes = static_cast<const std::byte*>(address);
    }
    ::close(descriptor);
    MappedData data;
    data.mapping_ = std::move(mapping);
    return data;
}

}  // namespace foundation
