// read_state and coreml_update_state: the model's state arrays, read and written in place.
#include "Platform/CoreML/MLProgram/ArrayConversion.hpp"
#include "Platform/CoreML/MLProgram/Kernel.hpp"
#include "Platform/CoreML/MLState.hpp"

namespace coreml::mlprogram {
namespace {

// The state's name comes from the op's "input" parameter here, but from "state" in updateState.
std::vector<Tensor> readState(const OpInputs& op) {
    return {tensorFromArray(op.state().buffer(op.stateName("input")))};
}

std::vector<Tensor> updateState(const OpInputs& op) {
    const Tensor& value = op.tensor("value");
    MLMultiArray& buffer = op.state().buffer(op.stateName("state"));
    // Shapes must match exactly, not just in element count: a [2, 3] value is refused by a [3, 2]
    // state. This runs before the write, so a refused update leaves the state as it was.
    if (buffer.shape() != value.shape())
        op.fail("a value of shape " + shapeText(value.shape()) + " cannot update a state of shape " +
                shapeText(buffer.shape()) + ".");
    writeTensor(value, buffer);
    // Returns the incoming tensor, not one read back from the buffer.
    return {value};
}

}  // namespace

void addStateKernels(KernelTable& table) {
    table["read_state"] = readState;
    table["coreml_update_state"] = updateState;
}

}  // namespace coreml::mlprogram
