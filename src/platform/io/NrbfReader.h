// A general reader of the binary remoting stream format: every record kind that can carry a
// serialized object graph, whatever library and type names it holds. The input is hostile: every
// length and count is checked against the bytes that remain before anything is allocated, nesting
// is limited, and a malformed stream is an error, never a crash or an exception.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "platform/io/NrbfFormat.h"

namespace pm::nrbf {

// Inline class records deeper than this are refused (a saved puzzle needs two levels).
inline constexpr int kMaxNesting = 64;

// One or more nulls: a single ObjectNull, or a run (ObjectNullMultiple/256) kept as one entry so
// that a few bytes cannot make the reader allocate millions of elements.
struct Null {
    std::uint32_t count = 1;
};

// A primitive value as its raw bits: integers sign- or zero-extended to 64 bits, Single and
// Double as their IEEE bits, Char as its code point, Boolean as 0/1. A Decimal's text is kept in
// the document (Document::DecimalText), `bits` being its index there.
struct Primitive {
    PrimitiveType type = PrimitiveType::Int32;
    std::uint64_t bits = 0;
};

// A reference to an object of the document by its id. Inline objects (strings, nested class
// records, arrays written in place) are registered like any other, so a member holding one is a
// Ref to it as well.
struct Ref {
    std::int32_t id = 0;
};

using Value = std::variant<Null, Primitive, Ref>;

// The layout a class record declares. Shared by every object written with ClassWithId after it.
struct ClassLayout {
    std::string name;
    std::int32_t libraryId = 0;  // 0 for system classes
    std::vector<std::string> memberNames;
    // Empty for the records without member types (every member value is then a record).
    std::vector<BinaryType> memberTypes;
    std::vector<PrimitiveType> memberPrimitive;  // per member; meaningful for Primitive(Array)
    std::vector<std::string> memberClassName;    // per member; for SystemClass and Class
};

struct ClassObject {
    std::shared_ptr<const ClassLayout> layout;
    // One per member, in the layout's order: a view of the document's store of member values.
    std::span<const Value> values;
    std::size_t firstValue = 0;  // where `values` starts in that store

    // The value of the member called `name`, if the layout has one.
    const Value* Member(std::string_view name) const;
};

struct StringObject {
    std::string value;  // the UTF-8 bytes as stored
};

struct ArrayObject {
    BinaryArrayType arrayType = BinaryArrayType::Single;
    std::int32_t rank = 1;
    std::int32_t count = 0;  // total elements (the product of the lengths of every rank)
    BinaryType elementType = BinaryType::Object;
    PrimitiveType elementPrimitive = PrimitiveType::Int32;  // for Primitive elements
    // Primitive elements: the packed little-endian values, a view into the parsed bytes (which
    // must outlive the document). Char and Decimal elements are never packed: they go to
    // `elements` as Primitive values.
    std::span<const std::uint8_t> packed;
    // Any other elements, in order; a Null entry counts for Null::count elements.
    std::vector<Value> elements;

    bool IsPacked(PrimitiveType type) const {
        return elementType == BinaryType::Primitive && elementPrimitive == type &&
               packed.size() == static_cast<std::size_t>(count) * FixedSize(type);
    }
};

using Object = std::variant<ClassObject, StringObject, ArrayObject>;

// Move-only: its objects' member values point into its own store.
class Document {
public:
    Document() = default;
    Document(Document&&) noexcept = default;
    Document& operator=(Document&&) noexcept = default;
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    std::int32_t rootId = 0;
    // The parse stopped once the objects asked for were read (ParseLimits::stopOnceRead): objects
    // after them were not read, and references to them find nothing.
    bool partial = false;

    const Object* Find(std::int32_t id) const;
    // The object a value refers to; nullptr for nulls, primitives and unknown ids.
    const Object* Resolve(const Value& value) const;
    const Object* Root() const { return Find(rootId); }
    // Library name by id; empty when unknown.
    std::string_view LibraryName(std::int32_t id) const;
    std::string_view DecimalText(const Primitive& value) const;

    // Used while parsing. A serializer numbers its objects from 1 up: an id not far above the
    // number of objects so far is kept by position, any other in a map.
    bool Add(std::int32_t id, Object&& object);
    std::size_t ObjectCount() const { return objects_.size(); }
    // The store of every class object's member values, each object's in one run; the views are
    // set once the whole stream is read (the store no longer moves).
    std::vector<Value> memberValues;
    void ViewMemberValues();
    std::unordered_map<std::int32_t, std::string> libraries;
    std::vector<std::string> decimals;

private:
    std::vector<Object> objects_;
    std::vector<std::uint32_t> dense_;  // by id: 1 + the object's index, 0 for none
    std::unordered_map<std::int32_t, std::size_t> index_;
};

// Bounds for a caller that knows what its streams hold, beyond those the bytes themselves set: a
// stream of a few hundred megabytes could otherwise hold millions of small objects, each costing
// far more memory than its bytes.
struct ParseLimits {
    std::size_t maxObjects = std::numeric_limits<std::size_t>::max();  // in the whole stream
    // Elements of one array that are not packed primitives (records, chars, decimals).
    std::int64_t maxArrayRecords = std::numeric_limits<std::int32_t>::max();
    std::size_t maxMembers = std::numeric_limits<std::size_t>::max();  // of one class
    // When not empty, the parse stops after the first top-level record by which the root object
    // and every object its members of these names refer to have been read: the rest of the stream
    // is neither read nor checked (Document::partial).
    std::vector<std::string_view> stopOnceRead;
};

// Parses one serialized graph from the start of `bytes`, up to its MessageEnd record; whatever
// follows is ignored. Every reference must resolve (an object may appear before or after the
// references to it). The error message says what is wrong and at which byte offset.
[[nodiscard]] Result<Document> ParseStream(std::span<const std::uint8_t> bytes,
                                           const ParseLimits& limits = {});

// Typed views of values, nullopt when the value is of another wire type.
std::optional<std::int64_t> AsInteger(const Primitive& value);
std::optional<float> AsSingle(const Primitive& value);

}  // namespace pm::nrbf
