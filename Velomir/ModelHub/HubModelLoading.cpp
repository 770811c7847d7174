/*
 * Wraps the recovering model-set load in a callable engines can hold.
 */
#include "Velomir/ModelHub/HubModelLoading.hpp"

namespace velomir {

ModelSetLoader hubModelSetLoader() { return &ModelHub::loadModelsWithRecovery; }

}  // namespace velomir
