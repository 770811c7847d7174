#include "Velomir/ModelHub/ErrorChain.hpp"

#include "Platform/Foundation/Error.hpp"
#include "Velomir/ModelHub/DownloadError.hpp"

#include <filesystem>
#include <set>

namespace velomir {

bool anyErrorInChain(const std::exception_ptr& error,
                     const std::function<bool(const foundation::Error&)>& test) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const foundation::Error& e) {
        std::set<const foundation::Error*> visited;
        for (const foundation::Error* current = &e; current && visited.insert(current).second;
             current = current->underlying().get())
            if (test(*current)) return true;
    } catch (...) {
    }
    return false;
}

bool isLocalFileFailure(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const foundation::Error&) {
        return anyErrorInChain(error, [](const foundation::Error& e) {
            return e.domain() == foundation::kPOSIXErrorDomain ||
                   (e.domain() == foundation::kCocoaErrorDomain &&
                    e.code() >= foundation::CocoaErrorCode::fileWriteUnknown &&
                    e.code() <= foundation::CocoaErrorCode::fileWriteOutOfSpace);
        });
    } catch (const std::filesystem::filesystem_error&) {
        return true;
    } catch (const DownloadError& e) {
        return isLocalFileFailure(e.underlying());
    } catch (...) {
    }
    return false;
}

bool isNoAnswerFailure(const std::exception_ptr& error) {
    const auto noAnswer = [](const foundation::Error& e) {
        namespace Code = foundation::URLErrorCode;
        if (e.domain() != foundation::kURLErrorDomain) return false;
        switch (e.code()) {
            case Code::timedOut:
            case Code::cannotFindHost:
            case Code::cannotConnectToHost:
            case Code::networkConnectionLost:
            case Code::dnsLookupFailed:
            case Code::notConnectedToInternet: return true;
            default: return false;
        }
    };
    try {
        if (error) std::rethrow_exception(error);
    } catch (const foundation::Error&) {
        return anyErrorInChain(error, noAnswer);
    } catch (const DownloadError& e) {
        return isNoAnswerFailure(e.underlying());
    } catch (...) {
    }
    return false;
}

}  // namespace velomir
