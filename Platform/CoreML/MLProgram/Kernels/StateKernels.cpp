// read_state, write_state (what the compiler makes of coreml_update_state: a write, then a
// read_state) and coreml_update_state: the model's state arrays, read and written in place.
#include "Platform/CoreML/MLProgram/Tensors/ArrayConversion.hpp"
#include "Platform/CoreML/MLProgram/Tensors/Kernel.hpp"
#include "Platform/CoreML/MLState.hpp"

namespace coreml::mlprogram {
namespace {

std::vector<Tensor> readState(const OpInputs& op) {
    return {tensorFromArray(op.state().buffer(op.stateName("input")))};
}

void storeInState(const OpInputs& op, const Tensor& value, const std::string& stateArgument) {
    MLMultiArray& buffer = op.state().buffer(op.stateName(stateArgument));
    if (buffer.shape() != value.shape())
        op.fail("a value of shape " + shapeText(value.shape()) + " cannot update a state of shape " +
                shapeText(buffer.shape()) + ".");
    writeTensor(value, buffer);
}

std::vector<Tensor> updateState(const OpInputs& op) {
    const Tensor& value = op.tensor("value");
    storeInState(op, value, "state");
    return {value};
}

std::vector<Tensor> writeState(const OpInputs& op) {
    storeInState(op, op.tensor("data"), "input");
    return {};
}

}  // namespace

void addStateKernels(KernelTable& table) {
    table["read_state"] = readState;
    table["coreml_update_state"] = updateState;
    table["write_state"] = writeState;
}

}  // namespace coreml::mlprogram
