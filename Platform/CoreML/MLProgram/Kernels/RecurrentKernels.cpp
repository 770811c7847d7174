// The recurrent layers: lstm (LstmKernel.cpp), gru (GruKernel.cpp) and rnn (RnnKernel.cpp), on
// what they share in RecurrentLayer.
#include "Platform/CoreML/MLProgram/Kernels/RecurrentLayer.hpp"

namespace coreml::mlprogram {

void addRecurrentKernels(KernelTable& table) {
    table["lstm"] = lstmKernel;
    table["gru"] = gruKernel;
    table["rnn"] = rnnKernel;
}

}  // namespace coreml::mlprogram
