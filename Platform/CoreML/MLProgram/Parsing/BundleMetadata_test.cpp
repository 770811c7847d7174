/*
 * Writes small descriptions to a temporary file, reads them back with readBundleMetadata, and
 * checks either the values read or the message of the MLModelError.
 */
#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Parsing/BundleMetadata.hpp"
#include "Platform/Foundation/FileIO.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace coreml::mlprogram {
namespace {

// A description whose texts hold something else is refused with the field it names, never
// thrown out of the reader as a JSON type error.
TEST(BundleMetadata, AFieldOfTheWrongKindIsRefusedByName) {
    const auto file = std::filesystem::path(::testing::TempDir()) / "bundle-metadata-kinds.json";
    // Puts one input entry into an otherwise complete description; the second argument replaces
    // the modelType object.
    const auto described = [](const std::string& input, const std::string& model = R"({"name": "MLModelType_mlProgram"})") {
        return R"([{"modelType": )" + model + R"(, "inputSchema": [)" + input + "]}]";
    };
    const std::string good = R"({"name": "x", "type": "MultiArray", "dataType": "Float16", "shape": "[1, 4]"})";
    struct Case {
        std::string text;
        const char* reason;  // empty: read
    };
    // The first case shows that the surrounding description is valid, so the refusals in the
    // others come from the one field they change. The third also leaves out "type", which falls
    // back to "MultiArray" and so does not hide the dataType error.
    for (const Case& c : {Case{described(good), ""},
                          Case{described(R"({"name": "x", "type": {}, "dataType": "Float16", "shape": "[1, 4]"})"),
                               "the type of x is not a text"},
                          Case{described(R"({"name": "x", "dataType": 16, "shape": "[1, 4]"})"),
                               "the dataType of x is not a text"},
                          Case{described(good, R"({"name": ["MLModelType_mlProgram"]})"),
                               "the name of modelType is not a text"}}) {
        foundation::writeFileAtomically(file, c.text);
        if (*c.reason == '\0') {
            const BundleMetadata metadata = readBundleMetadata(file);
            EXPECT_EQ(metadata.modelType, "MLModelType_mlProgram");
            ASSERT_EQ(metadata.schema.inputs.size(), 1u);
            EXPECT_EQ(metadata.schema.inputs[0].dataType, MLMultiArrayDataType::float16);
            continue;
        }
        try {
            readBundleMetadata(file);
            // Reached only when the read did not throw.
            ADD_FAILURE() << c.text << " was read";
        } catch (const MLModelError& error) {
            // Only MLModelError is caught, so another exception leaves the test body and fails it.
            EXPECT_THAT(error.what(), ::testing::HasSubstr(c.reason)) << c.text;
        }
    }
}

}  // namespace
}  // namespace coreml::mlprogram
