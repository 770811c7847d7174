// An ONNX model file, as the import of Kokoro's export reads one: the reader's checks and limits,
// every initializer decoded, then the value types worked out node by node.
#include "Velomir/Onnx/OnnxGraph.hpp"
#include "Velomir/Onnx/OnnxShapes.hpp"
#include "tools/fuzz/harnesses/FuzzInput.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velomir;
    // A fuzzed file is small; the limits keep what a few bytes can ask for small too.
    OnnxLimits limits;
    limits.nodes = 1000;
    limits.initializers = 1000;
    limits.valuesPerAttribute = 4096;
    std::optional<OnnxGraph> graph;
    try {
        graph.emplace(OnnxGraph::parse(std::string(fuzzharness::text(data, size)), "fuzz.onnx", limits));
    } catch (const OnnxError&) {
        return 0;
    }
    for (const auto& name : graph->initializerNames()) {
        try {
            graph->initializer(name);
        } catch (const OnnxError&) {
        }
    }
    try {
        const OnnxShapes shapes(*graph);
        for (const auto& node : graph->nodes())
            for (const auto& output : node.outputs)
                if (!output.empty()) shapes.of(output);
    } catch (const OnnxError&) {
    }
    return 0;
}
