// Writes the binary remoting stream format record by record, with the conventions .NET's
// BinaryFormatter follows: one id counter for libraries and objects, negative ids for values
// written in place, a class record the first time a class is written in place and ClassWithId
// after that. The caller decides the order of the records (see saves/SaveStructStream.cpp).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/io/NrbfFormat.h"

namespace pm::nrbf {

// One member's declared type: the binary type and its additional information.
struct MemberType {
    BinaryType type = BinaryType::Primitive;
    PrimitiveType primitive = PrimitiveType::Int32;  // Primitive and PrimitiveArray
    std::string className;                           // SystemClass and Class
    std::int32_t libraryId = 0;                      // Class
};

struct ClassDeclaration {
    std::string name;
    std::vector<std::string> memberNames;
    std::vector<MemberType> memberTypes;  // same length as memberNames
};

class Writer {
public:
    explicit Writer(std::size_t expectedBytes = 0) { out_.reserve(expectedBytes); }

    // The next id of the shared counter (the first is 1, the root's).
    std::int32_t NextId() { return nextId_++; }

    void Header(std::int32_t rootId);
    void Library(std::int32_t id, std::string_view name);
    // A ClassWithMembersAndTypes head; the member values follow, written by the caller.
    void ClassRecord(std::int32_t id, const ClassDeclaration& declaration, std::int32_t libraryId);
    // An object of a class written in place (a value type): the full class record the first time
    // this class is met in the stream, ClassWithId pointing at that first object after it. The id
    // is taken from the counter and negated. The member values follow.
    void InlineValueHead(const ClassDeclaration& declaration, std::int32_t libraryId);
    void String(std::int32_t id, std::string_view value);
    void Reference(std::int32_t id);
    void Null();
    void ArraySinglePrimitive(std::int32_t id, PrimitiveType type, std::int32_t count,
                              std::span<const std::uint8_t> packed);
    // A BinaryArray head of rank 1; the elements follow, written by the caller.
    void BinaryArrayHead(std::int32_t id, BinaryArrayType kind, std::int32_t length,
                         const MemberType& element);
    void MessageEnd();

    void Byte(std::uint8_t v) { out_.push_back(v); }
    void Bool(bool v) { out_.push_back(v ? 1 : 0); }
    void Int32(std::int32_t v);
    void Single(float v);
    void Bytes(std::span<const std::uint8_t> bytes) { out_.insert(out_.end(), bytes.begin(), bytes.end()); }

    std::vector<std::uint8_t> Take() { return std::move(out_); }
    std::size_t size() const { return out_.size(); }

private:
    void Name(std::string_view text);
    void TypeInfo(const MemberType& type);

    std::vector<std::uint8_t> out_;
    std::int32_t nextId_ = 1;
    std::unordered_map<std::string, std::int32_t> inlineClassIds_;
};

}  // namespace pm::nrbf
