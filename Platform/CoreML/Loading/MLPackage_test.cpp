/*
 * Builds model packages in temporary folders and checks that loading, compiling and predicting
 * from them give the right results, or fail with the right error. Small packages start as a text
 * fixture that protoc encodes, which a test can alter by text replacement before encoding or by
 * tampering with the files afterwards. Larger networks are written by the mlbundle tools both as a
 * compiled bundle and as a package, and the two are loaded side by side and compared by
 * description and by output bytes. Results rest on files on disk, so a package must be complete
 * before it is loaded, and its scratch folder must outlive its use.
 */
#include "Platform/CoreML/MLPackage/MLPackage.hpp"

#include "Platform/CoreML/Loading/MLModel.hpp"
#include "Platform/CoreML/MLFeatureProvider.hpp"
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLMultiArray.hpp"
#include "Platform/CoreML/MLProgram/Parsing/BundleMetadata.hpp"
#include "Platform/CoreML/MLState.hpp"
#include "Platform/Foundation/FileIO.hpp"
#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/NetworkBundles.hpp"
#include "tools/mlbundle/PackageWriter.hpp"
#include "tools/mlbundle/PocketBundles.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>

namespace {

using namespace coreml;
namespace fs = std::filesystem;

// Owns one uniquely named folder for the length of a scope. Whatever a test writes below path()
// goes away with the object, including when an exception unwinds the scope, so paths taken from it
// must not be used afterwards.
class ScratchFolder {
public:
    ScratchFolder() {
        // mkdtemp overwrites the six X characters with the name it picked, so this has to be a
        // writable array rather than a pointer to a literal.
        char pattern[] = "/tmp/mlpackage-test-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor,
        // which would end the whole test program.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const noexcept { return path_; }

private:
    fs::path path_;
};

// Single quotes keep spaces and other shell characters in a path literal. They hold only as long
// as the path has no single quote of its own.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// protoc over the vendored schema: --encode (text to bytes) or --decode (bytes to text).
int protoc(const std::string& mode, const fs::path& in, const fs::path& out) {
    // The order of the redirections matters: stdout goes to the output file first, then stderr
    // joins it there. After a failure the output file therefore holds protoc's message, which is
    // why callers print that file when the result is not 0.
    const std::string command = std::string(PROTOC_EXECUTABLE) + " " + mode + "=CoreML.Specification.Model -I " +
                                quoted(COREML_SCHEMA_DIR) + " Model.proto < " + quoted(in) + " > " + quoted(out) +
                                " 2>&1";
    // This is the raw status of the shell, so callers compare it with 0 and read nothing more from
    // it.
    return std::system(command.c_str());
}

// Reads the fixture from a testdata folder that sits next to the schema folder, so the two have to
// be moved together.
std::string fixtureText() {
    return foundation::readFileText(fs::path(COREML_SCHEMA_DIR).parent_path() / "testdata" / "scale_and_shift.textproto");
}

// The path goes into the JSON unescaped, so it must not hold quotes or backslashes. The root
// identifier repeats the key of the single entry, and the two have to change together. The
// fileFormatVersion line is also matched literally by the case that removes it.
std::string manifestNaming(const std::string& modelPath) {
    return R"({
    "fileFormatVersion": "1.0.0",
    "itemInfoEntries": {
        "4B2E1C7A-0D1F-4C43-9B5E-2A7E5D0C9F11": {
            "author": "com.apple.CoreML",
            "description": "CoreML Model Specification",
            "name": "model.mlmodel",
            "path": ")" + modelPath + R"("
        }
    },
    "rootModelIdentifier": "4B2E1C7A-0D1F-4C43-9B5E-2A7E5D0C9F11"
})";
}

// Creates the parent folders first, because an ofstream does not. An existing file is replaced,
// which lets a case rewrite a manifest that is already in place.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A package as coremltools lays one out, its model description encoded from `text` by protoc and a
// weight file holding w = 3 at offset 64.
fs::path writeFixturePackage(const fs::path& folder, const std::string& text,
                             const std::string& modelPath = "com.apple.CoreML/model.mlmodel") {
    // The name is fixed, and the refusal test loads folder/Scale.mlpackage by it without seeing
    // this return value.
    const fs::path package = folder / "Scale.mlpackage";
    const fs::path data = package / "Data" / "com.apple.CoreML";
    // The source text lies beside the package, not in it, so it is no part of what gets loaded or
    // compared.
    writeText(folder / "scale.textproto", text);
    // Has to come before protoc runs: the shell's redirection creates the model file but not the
    // folders above it.
    fs::create_directories(data / "weights");
    EXPECT_EQ(protoc("--encode", folder / "scale.textproto", data / "model.mlmodel"), 0) << foundation::readFileText(data / "model.mlmodel");
    mlbundle::WeightBlobWriter weights;
    const double w = 3;
    // The fixture's text refers to its weight by offset 64, so a writer that placed the first blob
    // elsewhere would make the package inconsistent. Checking it here points at the writer instead
    // of at a later prediction.
    EXPECT_EQ(weights.add(mlbundle::DataType::float32, std::span(&w, 1)), 64u);
    mlbundle::writeFile(data / "weights" / "weight.bin", weights.bytes().data(), weights.bytes().size());
    // A caller's modelPath changes just the manifest. The model file stays at its usual place, so
    // a bad path is the one thing wrong with such a package.
    writeText(package / "Manifest.json", manifestNaming(modelPath));
    return package;
}

// Opening a pipe for reading normally blocks until a writer appears, and none ever does here, so a
// loader that simply opened the file would hang.
void replaceByPipe(const fs::path& file) {
    // mkfifo fails when the name is already taken, so the regular file has to go first.
    fs::remove(file);
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0) << file;
}

// Changes the first match only. A missing match throws instead of returning the text unchanged,
// since a case would otherwise run on the intact fixture after someone edits its wording.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    if (at == std::string::npos) throw std::invalid_argument("the fixture has no " + from);
    return text.replace(at, from.size(), to);
}

// The number of values must equal the product of the shape, for example four values for {1, 4};
// the copy is sized by the values and does not compare the two.
std::shared_ptr<MLMultiArray> floats(MLShape shape, std::vector<float> values) {
    auto array = MLMultiArray::make(std::move(shape), MLMultiArrayDataType::float32);
    std::memcpy(array->dataPointer(), values.data(), values.size() * sizeof(float));
    return array;
}

// Reads the buffer as count() consecutive floats without looking at the data type, so it suits
// float32 outputs only.
std::vector<float> outputFloats(const MLFeatureProvider& result, const std::string& name) {
    const auto& array = *result.featureValue(name)->multiArrayValue();
    const auto* data = static_cast<const float*>(array.dataPointer());
    return std::vector<float>(data, data + array.count());
}

// Passes when body throws an MLModelError with this code whose message contains part. Matching a
// fragment leaves the rest of the wording free to change. An exception of another type is not
// caught here and fails the test by itself.
void expectModelError(const std::function<void()>& body, MLModelError::Code code, const std::string& part) {
    try {
        body();
        ADD_FAILURE() << "no error; expected one mentioning " << part;
    } catch (const MLModelError& error) {
        EXPECT_EQ(error.errorCode(), code) << error.what();
        EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
    }
}

TEST(MLPackage, LoadsAPackageAsCoremltoolsWritesIt) {
    ScratchFolder folder;
    const auto package = writeFixturePackage(folder.path(), fixtureText());
    const auto model = MLModel::load(package);
    const auto& input = model->modelDescription().inputDescriptionsByName.at("x");
    EXPECT_EQ(input.multiArrayConstraint->shape, (MLShape{1, 4}));
    // The default shape {1, 4} is itself one of the enumerated shapes. The calls below depend on
    // this list: a length of 8 is accepted, and a length of 5 is refused although its rank fits.
    EXPECT_EQ(input.multiArrayConstraint->shapeConstraint,
              MLMultiArrayShapeConstraint::enumerated({{1, 4}, {1, 8}}));
    const auto result = model->prediction(MLDictionaryFeatureProvider({{"x", MLFeatureValue(floats({1, 4}, {1, 2, 3, -4}))}}));
    // The model computes y = 3x + 0.5 with the weight 3 read from weight.bin: 1 gives 3.5 and -4
    // gives -12 + 0.5 = -11.5. These values are exact in binary, so comparing with equality is
    // sound.
    EXPECT_EQ(outputFloats(*result, "y"), (std::vector<float>{3.5f, 6.5f, 9.5f, -11.5f}));
    EXPECT_NO_THROW(model->prediction(MLDictionaryFeatureProvider({{"x", MLFeatureValue(floats({1, 8}, std::vector<float>(8, 1)))}})));
    EXPECT_THROW(model->prediction(MLDictionaryFeatureProvider({{"x", MLFeatureValue(floats({1, 5}, std::vector<float>(5, 1)))}})),
                 MLModelError);
}

// A well-formed description whose model is a layer list instead of a program, so a refusal can
// only come from the kind of model and not from damage.
std::string neuralNetworkText() {
    return R"(specificationVersion: 4
description {
  input { name: "x" type { multiArrayType { shape: 4 dataType: FLOAT32 } } }
  output { name: "y" type { multiArrayType { shape: 4 dataType: FLOAT32 } } }
}
neuralNetwork { layers { name: "relu" input: "x" output: "y" activation { ReLU {} } } }
)";
}

// A value type nested `depth` tuples deep, as an attribute of the first operation.
std::string nestedAttribute(int depth) {
    std::string type = "tensorType { dataType: FLOAT32 }";
    // Wraps from the inside out. Each turn adds two message levels, the tuple and its element
    // type, so depth 70 gives 140 extra levels and depth 400 gives 800. The two cases using this
    // expect different errors: the first names the nesting, the second just the file that could
    // not be parsed.
    for (int i = 0; i < depth; ++i) type = "tupleType { types { " + type + " } }";
    return replaced(fixtureText(), "attributes { key: \"name\"",
                    "attributes { key: \"deep\" value { type { " + type + " } } }\n            attributes { key: \"name\"");
}

// One row of the refusal table: how to make the package, and what the error must carry. The string
// named has to occur somewhere in the message.
struct BrokenPackage {
    std::string name;
    std::function<void(const fs::path& folder)> write;  // writes folder/Scale.mlpackage
    MLModelError::Code code;
    std::string named;
};

TEST(MLPackage, RefusesBrokenAndForeignPackagesNamingWhy) {
    // Turns a function that yields a model text into a package writer. The text is made when the
    // case runs, not when the table is built, so a replacement that finds no match fails under
    // that case's trace. The inner lambda copies text because it outlives this call.
    const auto withText = [](std::function<std::string()> text) {
        return [text](const fs::path& folder) { writeFixturePackage(folder, text()); };
    };
    const std::vector<BrokenPackage> cases = {
        {"neural network", withText(neuralNetworkText), MLModelError::Code::unsupported, "neuralNetwork"},
        {"newer model format",
         withText([] { return replaced(fixtureText(), "specificationVersion: 6", "specificationVersion: 10"); }),
         MLModelError::Code::unsupported, "model format version 10"},
        {"cut model description",
         [](const fs::path& folder) {
             const auto file = writeFixturePackage(folder, fixtureText()) / "Data/com.apple.CoreML/model.mlmodel";
             // Half the bytes remain, so the file exists and starts correctly but ends in the
             // middle of a message.
             fs::resize_file(file, fs::file_size(file) / 2);
         },
         MLModelError::Code::io, "model.mlmodel"},
        {"manifest path out of the package",
         [](const fs::path& folder) {
             writeText(folder / "x", "outside");
             writeFixturePackage(folder, fixtureText(), "../x");
         },
         MLModelError::Code::io, "Manifest.json"},
        {"absolute manifest path",
         [](const fs::path& folder) { writeFixturePackage(folder, fixtureText(), (folder / "x").string()); },
         MLModelError::Code::io, "Manifest.json"},
        {"model behind a link leading out",
         [](const fs::path& folder) {
             const auto package = writeFixturePackage(folder, fixtureText());
             // The moved model is intact and still readable through the link, so the place it
             // resolves to is the sole reason to refuse it. The rename also frees the name that
             // the link then takes.
             fs::rename(package / "Data/com.apple.CoreML/model.mlmodel", folder / "outside.mlmodel");
             fs::create_symlink(folder / "outside.mlmodel", package / "Data/com.apple.CoreML/model.mlmodel");
         },
         MLModelError::Code::io, "leaves the package"},
        {"weights past the end of weight.bin",
         withText([] { return replaced(fixtureText(), "offset: 64", "offset: 4096"); }), MLModelError::Code::io,
         "weight.bin"},
        {"weight path out of the package",
         withText([] { return replaced(fixtureText(), "@model_path/weights/weight.bin", "@model_path/../../../x.bin"); }),
         MLModelError::Code::io, "leaves the package"},
        {"weight file behind a link leading out",
         [](const fs::path& folder) {
             // The same arrangement as for the model file, applied to the weights, which are
             // reached through a path in the model text and not through the manifest.
             const auto weights = writeFixturePackage(folder, fixtureText()) / "Data/com.apple.CoreML/weights/weight.bin";
             fs::rename(weights, folder / "outside.bin");
             fs::create_symlink(folder / "outside.bin", weights);
         },
         MLModelError::Code::io, "leaves the package"},
        {"immediate value of the wrong count",
         withText([] { return replaced(fixtureText(), R"(values: "\000\070")", R"(values: "\000\070\000\070")"); }),
         MLModelError::Code::io, "holds 4 bytes"},
        {"bf16 constant", withText([] { return replaced(fixtureText(), "dataType: FLOAT16 } } }", "dataType: BFLOAT16 } } }"); }),
         MLModelError::Code::unsupported, "bf16"},
        {"control flow",
         withText([] { return replaced(fixtureText(), "type: \"mul\"", "type: \"mul\"\n            blocks { }"); }),
         MLModelError::Code::unsupported, "nested blocks"},
        {"values nested past the cap", withText([] { return nestedAttribute(70); }), MLModelError::Code::io, "nests"},
        {"messages nested past the recursion limit", withText([] { return nestedAttribute(400); }),
         MLModelError::Code::io, "model.mlmodel"},
        {"image input",
         withText([] {
             // The match spans several lines, so the fixture's indentation is part of it;
             // reformatting the fixture makes replaced throw here.
             return replaced(fixtureText(),
                             "multiArrayType {\n        shape: 1\n        shape: 4\n        dataType: FLOAT32\n"
                             "        enumeratedShapes { shapes { shape: 1 shape: 4 } shapes { shape: 1 shape: 8 } }\n      }",
                             "imageType { width: 4 height: 1 colorSpace: GRAYSCALE }");
         }),
         MLModelError::Code::unsupported, "image"},
        // A file of the package that is no regular file is refused at once, never waited on.
        {"model description as a pipe",
         [](const fs::path& folder) { replaceByPipe(writeFixturePackage(folder, fixtureText()) / "Data/com.apple.CoreML/model.mlmodel"); },
         MLModelError::Code::io, "not a regular file"},
        {"weight file as a pipe",
         [](const fs::path& folder) {
             replaceByPipe(writeFixturePackage(folder, fixtureText()) / "Data/com.apple.CoreML/weights/weight.bin");
         },
         MLModelError::Code::io, "not a regular file"},
        {"manifest as a pipe", [](const fs::path& folder) { replaceByPipe(writeFixturePackage(folder, fixtureText()) / "Manifest.json"); },
         MLModelError::Code::io, "not a regular file"},
        {"no manifest version", [](const fs::path& folder) {
             const auto package = writeFixturePackage(folder, fixtureText());
             // Writes the manifest again with one line cut out. What remains is valid JSON, so the
             // error has to come from the absent key and not from parsing.
             writeText(package / "Manifest.json", replaced(manifestNaming("com.apple.CoreML/model.mlmodel"),
                                                           "\"fileFormatVersion\": \"1.0.0\",", ""));
         },
         MLModelError::Code::io, "fileFormatVersion"},
    };
    for (const auto& broken : cases) {
        SCOPED_TRACE(broken.name);
        // A fresh folder per case keeps links, pipes and moved files of one case from reaching the
        // next.
        ScratchFolder folder;
        // Runs outside expectModelError, so trouble while making the package is not taken for the
        // refusal under test.
        broken.write(folder.path());
        expectModelError([&] { MLModel::load(folder.path() / "Scale.mlpackage"); }, broken.code, broken.named);
    }
}

// Inputs of the description's default shapes, from a fixed sequence.
MLDictionaryFeatureProvider sampleInputs(const MLModelDescription& description) {
    std::map<std::string, MLFeatureValue> inputs;
    // Runs on across inputs, so two float inputs of the same shape get different values and a
    // mix-up between them would show. With a first float input of four elements, its values start
    // at sin(1) and sin(0.37 + 2), and the next float input starts at sin(5).
    int salt = 0;
    for (const auto& [name, feature] : description.inputDescriptionsByName) {
        // Dereferenced without a check, so the networks used here must take multi-arrays only.
        const auto& constraint = *feature.multiArrayConstraint;
        auto array = MLMultiArray::make(constraint.shape, constraint.dataType);
        // Integer inputs cycle through 0, 1, 2 and leave salt alone; other types take the sine,
        // which stays within -1 and 1.
        for (std::size_t i = 0; i < array->count(); ++i)
            array->setValue(i, constraint.dataType == MLMultiArrayDataType::int32 ? double(i % 3)
                                                                                  : std::sin(0.37 * double(i) + ++salt));
        inputs[name] = MLFeatureValue(array);
    }
    return MLDictionaryFeatureProvider(std::move(inputs));
}

// Comparing bytes is stricter than comparing floats in one way and more lenient in another: 0 and
// -0 differ, while a NaN equals another with the same bits.
std::vector<unsigned char> bytesOf(const MLMultiArray& array) {
    const auto* data = static_cast<const unsigned char*>(array.dataPointer());
    return std::vector<unsigned char>(data, data + array.count() * byteWidth(array.dataType()));
}

// Both forms describe the function alike and give the same outputs, bit for bit, on the same
// inputs (twice for a stateful model, so the state's update counts too).
void expectSameModel(const fs::path& compiled, const fs::path& package, const std::optional<std::string>& function) {
    MLModelConfiguration configuration;
    configuration.functionName = function;
    const auto fromBundle = MLModel::load(compiled, configuration);
    const auto fromPackage = MLModel::load(package, configuration);
    // Stops here on a difference, because the rest uses the bundle's description to make inputs
    // and look up outputs for both models.
    ASSERT_EQ(fromBundle->modelDescription(), fromPackage->modelDescription());
    const auto inputs = sampleInputs(fromBundle->modelDescription());
    const bool stateful = !fromBundle->modelDescription().stateDescriptionsByName.empty();
    // Each model gets a state of its own, so neither prediction can see what the other has
    // written.
    auto bundleState = stateful ? fromBundle->makeState() : nullptr;
    auto packageState = stateful ? fromPackage->makeState() : nullptr;
    // The second round starts from the state left by the first. A wrong state update that did not
    // show in the first outputs can thus show in the second.
    for (int round = 0; round < (stateful ? 2 : 1); ++round) {
        const auto expected = stateful ? fromBundle->prediction(inputs, *bundleState) : fromBundle->prediction(inputs);
        const auto actual = stateful ? fromPackage->prediction(inputs, *packageState) : fromPackage->prediction(inputs);
        for (const auto& [name, feature] : fromBundle->modelDescription().outputDescriptionsByName)
            EXPECT_EQ(bytesOf(*expected->featureValue(name)->multiArrayValue()),
                      bytesOf(*actual->featureValue(name)->multiArrayValue()))
                << name;
    }
}

// Debian's own decoder reads what the writer made.
void expectProtocDecodes(const fs::path& package) {
    // Appends to the full file name, so net.mlpackage gives net.mlpackage.txt next to the package
    // and the package itself stays untouched.
    const auto decoded = package.parent_path() / (package.filename().string() + ".txt");
    EXPECT_EQ(protoc("--decode", package / "Data/com.apple.CoreML/model.mlmodel", decoded), 0)
        << foundation::readFileText(decoded);
    // Besides being decodable, the bytes must hold a program; an empty message would decode
    // without error too.
    EXPECT_NE(foundation::readFileText(decoded).find("mlProgram"), std::string::npos);
}

using NetworkWriter = std::function<void(mlbundle::BundleBuilder&)>;

TEST(MLPackage, NetworksAsPackagesPredictAsTheirCompiledForms) {
    const std::vector<std::pair<std::string, NetworkWriter>> networks = {
        {"conformer block", [](auto& b) { mlbundle::writeConformerBlock(b); }},
        {"segmentation", [](auto& b) { mlbundle::writeSegmentationNetwork(b); }},
        {"speaker embedding", [](auto& b) { mlbundle::writeSpeakerEmbeddingNetwork(b); }},
        {"voice detector", [](auto& b) { mlbundle::writeVoiceDetectorNetwork(b); }},
    };
    // Runs the four networks under both opsets, eight combinations in all, each with its own
    // folder and builder.
    for (const auto& opset : {"ios16", "ios18"})
        for (const auto& [name, write] : networks) {
            SCOPED_TRACE(name + std::string(" in ") + opset);
            ScratchFolder folder;
            mlbundle::BundleBuilder builder("main", opset);
            // The network is put into the builder once and both forms are written from it, so a
            // difference found later comes from the writing or loading of a form and not from two
            // separate builds.
            write(builder);
            builder.write(folder.path() / "net.mlmodelc");
            mlbundle::writePackage(builder, folder.path() / "net.mlpackage");
            expectProtocDecodes(folder.path() / "net.mlpackage");
            expectSameModel(folder.path() / "net.mlmodelc", folder.path() / "net.mlpackage", std::nullopt);
        }
}

TEST(MLPackage, PocketPackAsPackagesPredictsAsItsCompiledForm) {
    ScratchFolder folder;
    mlbundle::writePocketBundles(folder.path() / "pack");
    int bundles = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder.path() / "pack")) {
        // Skips plain files, folders of other kinds, and bundles without a model.mil.
        if (entry.path().extension() != ".mlmodelc" || !fs::exists(entry.path() / "model.mil")) continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++bundles;
        // Packages go beside the pack folder rather than into it, so the running directory
        // iteration does not come across them.
        const auto package = folder.path() / (entry.path().stem().string() + ".mlpackage");
        mlbundle::writePackageOfBundle(entry.path(), package);
        expectProtocDecodes(package);
        const auto metadata = mlprogram::readBundleMetadata(entry.path() / "metadata.json");
        // A bundle that lists no functions is compared once with no function name; otherwise each
        // listed function is loaded and compared by name.
        if (metadata.functions.empty()) expectSameModel(entry.path(), package, std::nullopt);
        for (const auto& [function, schema] : metadata.functions) expectSameModel(entry.path(), package, function);
    }
    // Without this the test would pass with nothing compared if the filter above matched no
    // bundle. At least four have to be found.
    EXPECT_GT(bundles, 3);
}

// Maps each regular file's path, relative to the folder, to its content. Comparing two such maps
// reveals added, removed, renamed and changed files, but not empty folders.
std::map<fs::path, std::string> contentsOf(const fs::path& folder) {
    std::map<fs::path, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file()) files[fs::relative(entry.path(), folder)] = foundation::readFileText(entry.path());
    return files;
}

TEST(MLPackage, CompilingWritesAFreshBundleThatLoadsAndLeavesThePackage) {
    ScratchFolder folder;
    const auto package = writeFixturePackage(folder.path(), fixtureText());
    const auto before = contentsOf(package);
    // Has to be set before compiling, so that the result lands in the scratch folder, where it can
    // be checked and is removed with the rest.
    setenv("TMPDIR", folder.path().c_str(), 1);
    const auto compiled = MLModel::compileModel(package);
    unsetenv("TMPDIR");
    // The expected layout is the temporary folder, then a folder with a unique name, then the
    // bundle named after the package.
    EXPECT_EQ(compiled.parent_path().parent_path(), folder.path());
    const std::string uuidFolder = compiled.parent_path().filename().string();
    // 36 characters is the length of a UUID in text form, 32 hexadecimal digits and 4 dashes.
    // Lowercase digits would fail here.
    EXPECT_TRUE(uuidFolder.size() == 36 && uuidFolder.find_first_not_of("0123456789ABCDEF-") == std::string::npos) << uuidFolder;
    EXPECT_EQ(compiled.filename(), "Scale.mlmodelc");
    EXPECT_EQ(contentsOf(package), before);
    const auto model = MLModel::load(compiled);
    const auto result = model->prediction(MLDictionaryFeatureProvider({{"x", MLFeatureValue(floats({1, 4}, {1, 0, 0, 0}))}}));
    // The zeros leave just the 0.5 that is added, and the 1 gives 3 + 0.5, so both the weight and
    // the constant must have survived compiling.
    EXPECT_EQ(outputFloats(*result, "y"), (std::vector<float>{3.5f, 0.5f, 0.5f, 0.5f}));
    EXPECT_EQ(model->modelDescription(), MLModel::load(package)->modelDescription());
}

// Expects the same code and message fragment as the neural network row of the refusal table, so
// the two have to be changed together.
TEST(MLPackage, CompilingABrokenPackageFailsAsLoadingDoes) {
    ScratchFolder folder;
    const auto package = writeFixturePackage(folder.path(), neuralNetworkText());
    expectModelError([&] { MLModel::compileModel(package); }, MLModelError::Code::unsupported, "neuralNetwork");
}

}  // namespace
