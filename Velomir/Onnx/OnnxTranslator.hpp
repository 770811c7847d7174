#pragma once
// A part of an ONNX graph, node by node, as operations of an ML program (the ios17 operation set)
// written through a bundle builder. Every value computes in single precision; integer values are
// int32 (ONNX's int64 shapes and indices fit: the lengths here are at most a few hundred
// thousand), constants clipped to int32's range. Initializers become the program's constants
// (one constant per initializer and use, however many nodes share it; those of more than 16
// values go to the weight file as they are added, so a builder that streams its weights holds
// none of them); a Shape of a value whose sizes are all known becomes a constant; a value's
// declared type comes from OnnxShapes, "?" where a size is unknown. A node of an operator
// without a translation, or with attributes this translation does not cover, is an OnnxError
// naming it.
#include "Platform/CoreML/ProgramWriter/BundleBuilder.hpp"
#include "Velomir/Onnx/OnnxGraph.hpp"
#include "Velomir/Onnx/OnnxShapes.hpp"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace velomir {

class OnnxTranslator {
public:
    OnnxTranslator(const OnnxGraph& graph, const OnnxShapes& shapes, coreml::programwriter::BundleBuilder& builder);

    // The program value `programValue` (of `type` and `shape`) stands for the graph's `value`.
    void bind(const std::string& value, const std::string& programValue, coreml::programwriter::DType type,
              coreml::programwriter::Shape shape);
    // Translates `nodes` in their order; their inputs are bound values, initializers or outputs
    // of nodes before them.
    void translate(const std::vector<const OnnxNode*>& nodes);
    // The program value of a graph value translated or bound; OnnxError otherwise.
    const std::string& value(const std::string& graphValue) const;
    coreml::programwriter::DType typeOf(const std::string& programValue) const;
    const coreml::programwriter::Shape& shapeOf(const std::string& programValue) const;

    // The nodes that compute `outputs` from `stops` and the initializers, in graph order.
    static std::vector<const OnnxNode*> neededNodes(const OnnxGraph& graph, const std::vector<std::string>& outputs,
                                                    const std::set<std::string>& stops);

    // A fresh value name of the program: "<stem>_<n>".
    std::string fresh(const std::string& stem);
    // Constants of the program under fresh names.
    std::string integers(const std::vector<std::int64_t>& values);
    std::string integer(std::int64_t value);
    std::string real(double value);
    std::string flag(bool value);
    std::string flags(const std::vector<bool>& values);
    std::string text(const std::string& value);
    // An operation under a fresh name of its kind; returns its output.
    std::string op(const std::string& kind, const std::vector<coreml::programwriter::Arg>& arguments, coreml::programwriter::DType type,
                   coreml::programwriter::Shape shape);

private:
    struct Typed {
        coreml::programwriter::DType type;
        coreml::programwriter::Shape shape;
    };
    void translate(const OnnxNode& node);
    bool isConstant(const std::string& value) const;
    OnnxTensor constantValues(const std::string& value) const;
    std::vector<std::int64_t> constantIntegers(const std::string& value) const;
    // The program value of `value`, a constant made on first use; `like` gives the numeric kind a
    // constant takes (float or int), as ONNX's typed constants meet values of the other kind.
    std::string input(const std::string& value, const std::string& like = {});
    std::string weight(const std::string& value, const std::string& key, coreml::programwriter::Shape shape,
                       const std::vector<float>& values);
    // The declared type of a node's output.
    Typed outputType(const OnnxNode& node, std::size_t index = 0) const;
    Typed outputType(const OnnxNode& node, std::size_t index, coreml::programwriter::DType type) const;
    std::string emit(const OnnxNode& node, const std::string& kind, const std::vector<coreml::programwriter::Arg>& arguments,
                     std::optional<coreml::programwriter::DType> type = std::nullopt);

    void unary(const OnnxNode& node, const std::string& kind);
    void binary(const OnnxNode& node, const std::string& kind, std::optional<coreml::programwriter::DType> result = {});
    void round(const OnnxNode& node);
    void reshape(const OnnxNode& node);
    void concat(const OnnxNode& node);
    void gather(const OnnxNode& node);
    void slice(const OnnxNode& node);
    void reduce(const OnnxNode& node, const std::string& kind);
    void matmul(const OnnxNode& node);
    void gemm(const OnnxNode& node);
    void convolution(const OnnxNode& node, bool transposed);
    void layerNorm(const OnnxNode& node);
    void lstm(const OnnxNode& node);
    void resize(const OnnxNode& node);
    void stft(const OnnxNode& node);
    void pad(const OnnxNode& node);
    void clip(const OnnxNode& node);

    const OnnxGraph& graph_;
    const OnnxShapes& shapes_;
    coreml::programwriter::BundleBuilder& b_;
    std::map<std::string, std::string> values_;    // graph value -> program value
    std::map<std::string, Typed> types_;           // program value -> its declared type
    std::map<std::string, OnnxTensor> computed_;   // graph values known before the run (static shapes)
    std::map<std::string, std::string> weights_;   // initializer and use -> its program constant
    std::set<std::string> atanNumerators_;
    std::set<std::string> zeroFilled_;  // made by a ConstantOfShape of zeros
    std::size_t counter_ = 0;
};

}  // namespace velomir
