/*
 * Builds the error for a damaged model set, with its full message composed once at construction so
 * that what() only hands out a stored string, and finds such an error again inside an
 * exception_ptr.
 */
#include "Velomir/ModelHub/DamagedModel.hpp"

#include "Velomir/ModelHub/DownloadError.hpp"

namespace velomir {

// `reason_` reads the member `loadFailure_`, as the parameter is already moved from; this relies
// on `loadFailure_` being declared before `reason_`.
DamagedModelError::DamagedModelError(std::filesystem::path folder, std::exception_ptr loadFailure,
                                     std::exception_ptr downloadFailure, bool removed)
    : folder_(std::move(folder)), loadFailure_(std::move(loadFailure)), downloadFailure_(std::move(downloadFailure)),
      removed_(removed), reason_(describeError(loadFailure_)) {
    description_ = "The model in " + folder_.string() + " is damaged: " + reason_ +
                   (removed_ ? "; it was removed, and downloading it again failed: " + describeError(downloadFailure_)
                             : "; delete that folder so that it is downloaded again");
}

const DamagedModelError* damagedModelIn(const std::exception_ptr& error) {
    try {
        // Rethrowing is how the stored type is reached; a null pointer skips it and gives null.
        if (error) std::rethrow_exception(error);
    } catch (const DamagedModelError& damaged) {
        // The exception object outlives the handler: std::exception_ptr keeps it.
        return &damaged;
    } catch (...) {
    }
    return nullptr;
}

}  // namespace velomir
