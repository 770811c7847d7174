// The recurrent layers: lstm (LstmKernel.cpp) and gru (GruKernel.cpp), on what they share in
// RecurrentLayer.
#include "Platform/CoreML/MLProgram/RecurrentLayer.hpp"

namespace coreml::mlprogram {

void addRecurrentKernels(KernelTable& table) {
    table["lstm"] = lstmKernel;
    table["gru"] = gruKernel;
}

}  // namespace coreml::mlprogram
