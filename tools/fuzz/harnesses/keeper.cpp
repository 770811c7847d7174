// The clipboard keeper's hand-over, read as the keeper reads it from its standard input: the
// types and their data, or nothing. A hand-over it takes is within the format's bounds and reads
// the same once written again; the keeper goes on to open the clipboard only for one it takes.
#include "Platform/Qt/ClipboardKeeper.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace qtdesktop;
    const auto text = fuzzharness::text(data, size);
    const auto types = decodeKeptClipboard(text);
    if (types) {
        if (types->empty() || types->size() > kKeptTypesMaximum) std::abort();
        for (const auto& kept : *types)
            if (kept.type.empty() || kept.type.size() > kKeptTypeNameMaximum || kept.type.find('\n') != std::string::npos)
                std::abort();
        if (decodeKeptClipboard(encodeKeptClipboard(*types)) != types) std::abort();  // written again, it reads the same
    }
    // Through the keeper's own reading of its standard input.
    int hand[2], answer[2];
    if (::pipe2(hand, O_CLOEXEC) != 0) return 0;
    if (::pipe2(answer, O_CLOEXEC) != 0) {
        ::close(hand[0]);
        ::close(hand[1]);
        return 0;
    }
    ::fcntl(hand[1], F_SETPIPE_SZ, 1 << 20);  // the whole input fits before the keeper reads
    const bool written = ::write(hand[1], data, size) == ssize_t(size);
    ::close(hand[1]);
    bool opened = false;
    const int status = runClipboardKeeper(hand[0], answer[1], [&]() -> std::optional<KeeperClipboard> {
        opened = true;
        return std::nullopt;  // no desktop: the keeper ends there
    });
    ::close(hand[0]);
    ::close(answer[0]);
    ::close(answer[1]);
    if (written && (status != 1 || opened != types.has_value())) std::abort();
    return 0;
}
