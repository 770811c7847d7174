// Hub listing pages as one input: a "Link" header on the first line, the page's body after it.
// A listing ends in files or a download error (a page that is no listing among them, never the
// JSON reader's own error); every file listed has a safe path and a size the listing's total can
// hold.
#include "Velomir/ModelHub/DownloadError.hpp"
#include "Velomir/ModelHub/HubReplies.hpp"
#include "Velomir/ModelHub/HubTreeLister.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

#include <algorithm>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velomir;
    const std::string input(fuzzharness::text(data, size));
    const size_t lineEnd = std::min(input.find('\n'), input.size());
    const std::string link = input.substr(0, lineEnd);
    const std::string body = input.substr(std::min(lineEnd + 1, input.size()));
    int pages = 0;
    auto serve = [&](const network::URL&) {
        network::HTTPResponse response;
        response.statusCode = 200;
        // The same page again after the first: a listing linking on must still end.
        if (!link.empty() && ++pages < 3) response.headers.add("Link", link);
        retryAfterSeconds(response);
        return std::make_pair(std::vector<std::uint8_t>(body.begin(), body.end()), response);
    };
    std::vector<RemoteFile> files;
    try {
        files = listTree("owner/model", "main", "", [](const std::string&, bool) { return true; }, serve);
    } catch (const DownloadError&) {  // the only refusal: never the JSON reader's own error
    }
    std::int64_t total = 0;
    for (const auto& file : files) {
        if (!isSafeRepositoryPath(file.path)) std::abort();
        if (file.size < -1 || file.size > kMaxListedBytes - total) std::abort();
        total += std::max<std::int64_t>(file.size, 0);
    }
    return 0;
}
