// A model description's description (Model.proto, FeatureTypes.proto) as the schema entries a
// compiled bundle's metadata gives, and the bounded parse of the model description file.
#include "Platform/CoreML/MLPackage/PackageSchema.hpp"

#include "Platform/CoreML/MLModelError.hpp"
#include "Platform/CoreML/MLProgram/Storage/CheckedSize.hpp"

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace coreml::mlpackage {
namespace {
namespace packagedescription {

namespace format = CoreML::Specification;
using mlprogram::SchemaEntry;

// Nesting of messages the parse allows: the schema's deepest description, values nested as the
// program text's parser allows (64 levels, two messages each) and room to spare.
constexpr int kRecursionLimit = 160;

// Ends the conversion with code io, which here stands for a malformed file. Well-formed types the
// platform lacks throw unsupported where they are met, so callers can tell the two cases apart.
[[noreturn]] void fail(const std::string& source, const std::string& reason) {
    throw MLModelError(MLModelError::Code::io, source + ": " + reason);
}

// Copies the dimensions and lets checkedElementCount judge them. Default and enumerated shapes
// both come through here, so neither kind reaches an entry unchecked.
std::vector<std::int64_t> checkedShape(const google::protobuf::RepeatedField<std::int64_t>& dimensions,
                                       const std::string& source, const std::string& name) {
    std::vector<std::int64_t> shape(dimensions.begin(), dimensions.end());
    if (!mlprogram::checkedElementCount(shape))
        fail(source, "the shape of " + name + " is not a shape of sizes memory can address.");
    return shape;
}

// Fills the type and shape parts of an entry, both for plain multi-arrays and for the arrays
// inside states. The entry's name must be set beforehand, because the messages here name the
// feature with it.
void readArray(const format::ArrayFeatureType& array, SchemaEntry& entry, const std::string& source) {
    switch (array.datatype()) {
        case format::ArrayFeatureType::FLOAT32: entry.dataType = MLMultiArrayDataType::float32; break;
        case format::ArrayFeatureType::FLOAT16: entry.dataType = MLMultiArrayDataType::float16; break;
        case format::ArrayFeatureType::DOUBLE: entry.dataType = MLMultiArrayDataType::float64; break;
        case format::ArrayFeatureType::INT32: entry.dataType = MLMultiArrayDataType::int32; break;
        // int8 is a type the schema defines, so it is unsupported rather than damaged. A number
        // without a case here falls to the default and counts as a malformed file.
        case format::ArrayFeatureType::INT8:
            throw MLModelError(MLModelError::Code::unsupported,
                               source + ": " + entry.name + " is an int8 multi-array, which this platform does not have.");
        default: fail(source, entry.name + " has the unknown array data type " + std::to_string(int(array.datatype())) + ".");
    }
    entry.shape = checkedShape(array.shape(), source, entry.name);
    if (array.has_enumeratedshapes()) {
        entry.hasShapeFlexibility = true;
        // Listed shapes pass the same check as the default shape. A list without shapes is
        // refused, because it would mark the entry flexible without giving any shape to choose.
        for (const auto& shape : array.enumeratedshapes().shapes())
            entry.enumeratedShapes.push_back(checkedShape(shape.shape(), source, entry.name));
        if (entry.enumeratedShapes.empty()) fail(source, "the enumerated shapes of " + entry.name + " list no shape.");
    }
    if (array.has_shaperange()) {
        entry.hasShapeFlexibility = true;
        for (const auto& range : array.shaperange().sizeranges()) {
            // The lower bound is unsigned in the schema while the entry keeps signed bounds. A
            // value above INT64_MAX has to be refused before the cast, which would turn it
            // negative.
            if (range.lowerbound() > std::uint64_t(INT64_MAX)) fail(source, "the shape range of " + entry.name + " is not a range of sizes.");
            const auto lower = static_cast<std::int64_t>(range.lowerbound());
            // A negative upper bound means no upper limit and is folded to -1, so readers of the
            // entry have one value to test. Bounds of 2 and -7 are stored as (2, -1), 2 and 2 pass
            // as a single size, and 2 and 1 fail.
            const std::int64_t upper = range.upperbound() < 0 ? -1 : range.upperbound();
            if (upper != -1 && upper < lower) fail(source, "the shape range of " + entry.name + " is not a range of sizes.");
            entry.shapeRange.emplace_back(lower, upper);
        }
    }
}

// Used for the unsupported message of schema(), which handles multi-arrays and states before it
// gets here. The default covers a feature whose type is not set.
std::string featureTypeName(format::FeatureType::TypeCase type) {
    switch (type) {
        case format::FeatureType::kInt64Type: return "int64";
        case format::FeatureType::kDoubleType: return "double";
        case format::FeatureType::kStringType: return "string";
        case format::FeatureType::kImageType: return "image";
        case format::FeatureType::kDictionaryType: return "dictionary";
        case format::FeatureType::kSequenceType: return "sequence";
        default: return "no type";
    }
}

// Turns one feature list into entries in the list's order. `states` says which list it is and so
// which type is legal: state types there, plain multi-arrays otherwise. The first bad feature
// throws, so no partial list is returned.
std::vector<SchemaEntry> schema(const google::protobuf::RepeatedPtrField<format::FeatureDescription>& features,
                                bool states, const std::string& source) {
    std::vector<SchemaEntry> entries;
    for (const auto& feature : features) {
        SchemaEntry entry;
        entry.name = feature.name();
        // Checked before the type, because every later message identifies the feature by this
        // name.
        if (entry.name.empty()) fail(source, "a feature of the description has no name.");
        const auto& type = feature.type();
        entry.isOptional = type.isoptional();
        if (!states && type.Type_case() == format::FeatureType::kMultiArrayType) {
            entry.type = "MultiArray";
            readArray(type.multiarraytype(), entry, source);
        } else if (states && type.Type_case() == format::FeatureType::kStateType) {
            entry.type = "State";
            // An unset array would read as protobuf's default message and fail in readArray over
            // its data type; this check names the real cause.
            if (!type.statetype().has_arraytype()) fail(source, "the state " + entry.name + " holds no array.");
            readArray(type.statetype().arraytype(), entry, source);
        } else if (type.Type_case() == format::FeatureType::kMultiArrayType || type.Type_case() == format::FeatureType::kStateType) {
            // Both types are supported, only in the other list, so this is a malformed description
            // (io) and not an unsupported one.
            fail(source, entry.name + (states ? " is listed as a state but is a multi-array."
                                              : " is a state listed among the inputs or outputs."));
        } else {
            throw MLModelError(MLModelError::Code::unsupported,
                               source + ": the feature " + entry.name + " is of type " + featureTypeName(type.Type_case()) +
                                   ", which this platform does not support (only multi-arrays and states).");
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

}  // namespace packagedescription
}  // namespace

// The top-level lists and the lists of each described function go through the same schema() calls,
// so a function's features meet the same rules as the model's own.
mlprogram::BundleMetadata metadataOfSpecification(const CoreML::Specification::ModelDescription& description,
                                                  const std::string& source) {
    using namespace packagedescription;
    mlprogram::BundleMetadata metadata;
    metadata.modelType = "MLModelType_mlProgram";
    metadata.defaultFunctionName = description.defaultfunctionname();
    metadata.schema = {schema(description.input(), false, source), schema(description.output(), false, source),
                       schema(description.state(), true, source)};
    for (const auto& function : description.functions()) {
        mlprogram::FunctionSchema functionSchema{schema(function.input(), false, source),
                                                 schema(function.output(), false, source),
                                                 schema(function.state(), true, source)};
        // emplace keeps an existing entry and reports false, so a repeated function name is caught
        // instead of one description silently winning.
        if (!metadata.functions.emplace(function.name(), std::move(functionSchema)).second)
            fail(source, "the function " + function.name() + " is described twice.");
    }
    return metadata;
}

// The checks and the parse all work on one open descriptor, so the file that was checked is the
// file that is read, even if the path is replaced in between.
CoreML::Specification::Model parseModelFile(const std::filesystem::path& file) {
    using namespace packagedescription;
    // Non-blocking, so a pipe without a writer is refused instead of waited on.
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        throw MLModelError(MLModelError::Code::io, "Cannot read " + file.string() + ": " + std::strerror(errno), file);
    }
    // FileInputStream does not close a descriptor it is handed by default, so this guard does, on
    // return and on each throw below. It is declared before the streams and therefore destroyed
    // after them.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{descriptor};
    struct stat status {};
    // Opening a directory for reading can succeed, and a pipe has no size to speak of. The byte
    // limit below relies on the size of a regular file.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode))
        throw MLModelError(MLModelError::Code::io, "Cannot read " + file.string() + ": it is not a regular file.", file);
    const off_t size = status.st_size;
    // SetTotalBytesLimit takes an int, so a larger size must be refused before the cast.
    if (size > INT_MAX)
        throw MLModelError(MLModelError::Code::io, "Cannot read " + file.string() + ": a model description holds at most 2 GiB.", file);
    google::protobuf::io::FileInputStream stream(descriptor);
    google::protobuf::io::CodedInputStream coded(&stream);
    // Nothing past the file's own size is read, and nesting stays bounded.
    coded.SetTotalBytesLimit(static_cast<int>(size));
    // Protobuf's default limit of 100 is too low here: 64 levels at two messages each already make
    // 128.
    coded.SetRecursionLimit(kRecursionLimit);
    CoreML::Specification::Model model;
    // A parse can stop at a stray end-group tag and still report success. ConsumedEntireMessage
    // confirms that the message ended where the input did.
    if (!model.ParseFromCodedStream(&coded) || !coded.ConsumedEntireMessage())
        throw MLModelError(MLModelError::Code::io,
                           "The model description " + file.string() + " is damaged: it is no complete Core ML model.",
                           file);
    // The stream presents a failed read as the end of the data, so an error that falls between two
    // fields can look like a complete message. Its stored errno tells the two apart.
    if (stream.GetErrno() != 0)
        throw MLModelError(MLModelError::Code::io, "Cannot read " + file.string() + ": " + std::strerror(stream.GetErrno()), file);
    return model;
}

}  // namespace coreml::mlpackage
