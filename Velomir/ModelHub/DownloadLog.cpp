#include "Velomir/ModelHub/DownloadLog.hpp"

#include "Velomir/Foundation/AppLogger.hpp"

namespace velomir {

const AppLogger& downloadLogger() {
    static const AppLogger value("DownloadUtils");
    return value;
}

}  // namespace velomir
