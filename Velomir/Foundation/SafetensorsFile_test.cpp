/*
 * Writes small safetensors files, good and malformed, and checks what SafetensorsFile reads from
 * them or which defect it throws. The fixture gives each test a folder of its own for the files
 * that are to be mapped. The tests of malformed input build the header text by hand, so that one
 * property is wrong at a time, and compare the defect's kind and, where it matters, its key and
 * two numbers. Opening the file must be enough to raise these defects; only a wrong dtype for a
 * read shows later.
 */
#include "Velomir/Foundation/SafetensorsFile.hpp"

#include "Platform/Foundation/UUID.hpp"
#include "tools/mlbundle/BundleBuilder.hpp"
#include "tools/mlbundle/Safetensors.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <string>
#include <vector>

namespace velomir {
namespace {
namespace fs = std::filesystem;
using DefectKind = SafetensorsDefect::Kind;

class SafetensorsFileTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder_); }
    void TearDown() override { fs::remove_all(folder_); }

    // The counter gives each file a new name, so a test can write several without overwriting one
    // that is still mapped.
    fs::path written(const std::string& bytes) {
        const auto path = folder_ / ("file" + std::to_string(++count_) + ".safetensors");
        mlbundle::writeTextFile(path, bytes);
        return path;
    }

    // A fresh UUID in the name keeps tests that run at the same time out of each other's folder,
    // which TearDown deletes whole.
    const fs::path folder_ = fs::temp_directory_path() / ("safetensors-" + foundation::UUID().uuidString());
    int count_ = 0;
};

// Encodes floats as 16-bit values, low byte first. With brain set it keeps the upper half of each
// float and cuts off the rest without rounding, so 0.5f (0x3F000000) becomes 0x3F00 and the bytes
// 00 3F. Otherwise the value is converted to half precision, where 0.5 is 0x3800.
std::string halves(const std::vector<float>& values, bool brain) {
    std::string bytes;
    for (float value : values) {
        const auto bits = brain ? static_cast<std::uint16_t>(std::bit_cast<std::uint32_t>(value) >> 16)
                                : std::bit_cast<std::uint16_t>(static_cast<_Float16>(value));
        bytes.push_back(static_cast<char>(bits & 0xFF));
        bytes.push_back(static_cast<char>(bits >> 8));
    }
    return bytes;
}

TEST_F(SafetensorsFileTest, ReadsEachFloatingDtypeTensorByTensorInPlace) {
    // Each value needs only a few significant bits (3.25 is 1.101 in binary, times two), so
    // neither 16-bit form rounds it and the results can be compared exactly.
    const std::vector<float> weights{0.5f, -2.0f, 3.25f, 1024.0f, -0.125f, 7.0f};
    const auto path = written(mlbundle::safetensorsFile({
        {"encoder.w", "F32", {2, 3}, mlbundle::littleEndianBytes(weights)},
        {"encoder.h", "F16", {6}, halves(weights, false)},
        {"encoder.b", "BF16", {3, 2}, halves(weights, true)},
        {"steps", "I64", {1}, mlbundle::littleEndianBytes(std::int64_t{42})},
        {"empty", "F32", {0, 4}, ""},
    }));
    const SafetensorsFile file(path);
    EXPECT_EQ(file.tensors().size(), 5u);
    ASSERT_NE(file.find("encoder.w"), nullptr);
    EXPECT_EQ(file.find("encoder.missing"), nullptr);
    for (const char* name : {"encoder.w", "encoder.h", "encoder.b"}) {
        const auto& tensor = *file.find(name);
        EXPECT_EQ(SafetensorsFile::elementCount(tensor), 6) << name;
        EXPECT_EQ(file.floats(tensor), weights) << name;  // every value exact in all three forms
        // Releasing may drop the pages from memory but not the contents: the next read has to
        // bring them back from the file.
        file.release(tensor);
        EXPECT_EQ(file.floats(tensor), weights) << name << ", read again after its pages went back";
    }
    EXPECT_EQ(file.find("encoder.w")->shape, (std::vector<std::int64_t>{2, 3}));
    EXPECT_EQ(file.bytes(*file.find("steps")).size(), 8u);
    // The 42 sits in the first of the eight bytes because the format stores the low byte first.
    EXPECT_EQ(file.bytes(*file.find("steps"))[0], 42);
    // A dimension of 0 makes the element count 0 * 4 = 0, which agrees with the entry's zero
    // bytes, so the file opens.
    EXPECT_TRUE(file.floats(*file.find("empty")).empty());
    try {
        // I64 is a dtype the format names, so the entry passed the checks on opening and is
        // refused only when asked for as floats.
        file.floats(*file.find("steps"));
        FAIL() << "an I64 tensor read as floats";
    } catch (const SafetensorsDefect& defect) {
        EXPECT_EQ(defect.kind(), DefectKind::notFloating);
        EXPECT_EQ(defect.key(), "steps");
    }
}

// What a downloaded file may hold: each is refused before any tensor is read, naming the entry.
TEST_F(SafetensorsFileTest, RefusesHostileHeadersBeforeReadingATensor) {
    // A file of one entry "t" over the bytes of four floats.
    auto file = [](const std::string& entry) {
        // The data are the same 16 bytes in each file built here, so only the entry's text decides
        // the outcome.
        return mlbundle::safetensorsBytes("{\"t\":" + entry + "}", mlbundle::littleEndianBytes(std::vector<float>{1, 2, 3, 4}));
    };
    struct Case {
        const char* what;
        std::string bytes;
        DefectKind kind;
        std::int64_t first = 0, second = 0;
    };
    // In a size mismatch the first number is the bytes the entry has and the second the bytes it
    // needs: F32 [2,4] needs 8 * 4 = 32, F16 [4] needs 4 * 2 = 8. The shape [2^62, 4] overflows
    // while its elements are counted, and [2^61] only once multiplied by the 8 bytes of F64; both
    // give -1. The header length case passes its size of 10 because the literal holds zero bytes,
    // at which a plain C string would end.
    const std::vector<Case> cases{
        {"a dtype the format does not name", file(R"({"dtype":"Q4","shape":[4],"data_offsets":[0,16]})"), DefectKind::unknownDtype},
        {"fewer bytes than the shape needs", file(R"({"dtype":"F32","shape":[2,4],"data_offsets":[0,16]})"),
         DefectKind::sizeMismatch, 16, 32},
        {"more bytes than the shape needs", file(R"({"dtype":"F16","shape":[4],"data_offsets":[0,16]})"),
         DefectKind::sizeMismatch, 16, 8},
        {"a shape whose product overflows",
         file(R"({"dtype":"F32","shape":[4611686018427387904,4],"data_offsets":[0,16]})"), DefectKind::sizeMismatch, 16, -1},
        {"a product that overflows only with the element width",
         file(R"({"dtype":"F64","shape":[2305843009213693952],"data_offsets":[0,16]})"), DefectKind::sizeMismatch, 16, -1},
        {"offsets past the data", file(R"({"dtype":"F32","shape":[8],"data_offsets":[0,32]})"), DefectKind::tensorPastEnd},
        {"a negative dimension", file(R"({"dtype":"F32","shape":[-4],"data_offsets":[0,16]})"), DefectKind::badShape},
        {"a header length past the file", std::string("\xff\xff\xff\x7f\0\0\0\0{}", 10), DefectKind::headerPastEnd},
        {"a header that is not JSON", mlbundle::safetensorsBytes("{\"t\":", ""), DefectKind::headerNotJson},
    };
    for (const auto& c : cases) {
        try {
            SafetensorsFile read(written(c.bytes));
            // ADD_FAILURE, unlike FAIL, does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << c.what << ": read";
        } catch (const SafetensorsDefect& defect) {
            EXPECT_EQ(defect.kind(), c.kind) << c.what << ": " << defect.what();
            // The key and numbers are compared for size mismatches only; the other cases leave
            // theirs at zero or unset.
            if (c.kind == DefectKind::sizeMismatch) {
                EXPECT_EQ(defect.key(), "t") << c.what;
                EXPECT_EQ(defect.first(), c.first) << c.what;
                EXPECT_EQ(defect.second(), c.second) << c.what;
            }
        }
    }
}

// The data section is indexed exactly, tensor after tensor: what else a file holds is refused,
// by the entry it is found at, mapped or from bytes.
TEST_F(SafetensorsFileTest, RefusesOverlapsGapsTrailingAndTruncatedData) {
    const std::string data = mlbundle::littleEndianBytes(std::vector<float>{1, 2, 3, 4});  // 16 bytes
    auto file = [&](const std::string& entries, const std::string& bytes) {
        return mlbundle::safetensorsBytes("{" + entries + "}", bytes);
    };
    // The shape is worked out from the offsets, so 8 to 16 gives [2]. Each entry is thus
    // consistent in itself, and only its place among the others or in the data can be wrong.
    auto entry = [](const char* name, int begin, int end) {
        return "\"" + std::string(name) + R"(":{"dtype":"F32","shape":[)" + std::to_string((end - begin) / 4) +
               R"(],"data_offsets":[)" + std::to_string(begin) + "," + std::to_string(end) + "]}";
    };
    struct Case {
        const char* what;
        std::string bytes;
        DefectKind kind;
        std::string key;
        std::int64_t first, second;
    };
    // Counts the 8 bytes of the header's length, the entry's text and the two braces that file()
    // puts around it.
    const std::int64_t oneEntry = 8 + std::int64_t(entry("a", 0, 16).size()) + 2;  // the data's start
    // The two numbers depend on the kind. For an overlap they are where the later tensor begins
    // and where the earlier one ends, both counted from the data's start: b begins at 8 while a
    // runs to 16. For a gap they are its two ends. For trailing bytes they are the size of the
    // whole file and the number of bytes left over, so no tensor at all gives 8 + 2 + 16 = 26 and
    // 16. For cut files they are the size present and the size called for.
    const std::vector<Case> cases{
        {"two tensors over the same bytes", file(entry("a", 0, 16) + "," + entry("b", 8, 16), data),
         DefectKind::overlappingTensors, "b", 8, 16},
        {"a tensor inside another", file(entry("a", 0, 16) + "," + entry("b", 4, 8), data),
         DefectKind::overlappingTensors, "b", 4, 16},
        {"bytes between two tensors", file(entry("a", 0, 4) + "," + entry("b", 8, 16), data),
         DefectKind::unindexedBytes, "b", 4, 8},
        {"trailing bytes", file(entry("a", 0, 16), data + std::string(5, '\0')), DefectKind::trailingBytes, "",
         oneEntry + 16 + 5, 5},
        {"data and no tensor", file("", data), DefectKind::trailingBytes, "", 8 + 2 + 16, 16},
        {"a tensor cut short", file(entry("a", 0, 16), data.substr(0, 12)), DefectKind::tensorPastEnd, "a", oneEntry + 12,
         oneEntry + 16},
        {"a header cut short", file(entry("a", 0, 16), data).substr(0, 20), DefectKind::headerPastEnd, "", 20, oneEntry - 8},
    };
    for (const auto& c : cases) {
        // Both constructors must report the same defect with the same numbers, wherever the bytes
        // come from.
        for (const bool mapped : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (mapped ? ", mapped" : ", from bytes"));
            try {
                if (mapped) SafetensorsFile read(written(c.bytes));
                else SafetensorsFile read(std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end()));
                ADD_FAILURE() << "read";
            } catch (const SafetensorsDefect& defect) {
                EXPECT_EQ(defect.kind(), c.kind) << defect.what();
                EXPECT_EQ(defect.key(), c.key);
                EXPECT_EQ(defect.first(), c.first);
                EXPECT_EQ(defect.second(), c.second);
            }
        }
    }
    // Two tensors that meet exactly at byte 8 are accepted, which shows that the cases above fail
    // for their layout and not for the way they are built. Offsets count from the start of the
    // data, so b holds the third and fourth floats.
    const auto good = file(entry("a", 0, 8) + "," + entry("b", 8, 16), data);
    const SafetensorsFile whole(std::vector<std::uint8_t>(good.begin(), good.end()));
    EXPECT_EQ(whole.floats(*whole.find("b")), (std::vector<float>{3, 4}));
}

TEST_F(SafetensorsFileTest, RefusesAHeaderLongerThanTheFormatAllowsWithoutParsingIt) {
    // A sparse file long enough for the header length it gives, so only the format's bound stops it.
    const std::int64_t length = kSafetensorsMaximumHeaderBytes + 1;
    std::string start;
    // Writes the length as eight bytes, lowest first, as the format's prefix has it.
    for (int i = 0; i < 8; ++i) start.push_back(static_cast<char>((length >> (8 * i)) & 0xFF));
    const auto path = written(start + "{");
    // The size is exactly the prefix plus the stated header, so the header does not run past the
    // end and headerPastEnd cannot be the defect. The added bytes read as zeros, which are not
    // JSON, so parsing them would not give headerTooLong either.
    fs::resize_file(path, static_cast<std::uintmax_t>(8 + length));
    try {
        SafetensorsFile file(path);
        FAIL() << "read";
    } catch (const SafetensorsDefect& defect) {
        EXPECT_EQ(defect.kind(), DefectKind::headerTooLong) << defect.what();
        // The second number is the length the file states, here one byte over the maximum.
        EXPECT_EQ(defect.second(), length);
    }
}

}  // namespace
}  // namespace velomir
