/*
 * Turns each record into a one-byte tag followed by its fields, appended to a single buffer that
 * Take() later moves out. Numbers pass through Int32 and text through Name, so byte order and
 * string framing are each settled in one place. Nothing already written is revisited, so ids,
 * counts and the member values after a head must come from the caller in stream order.
 * InlineValueHead also depends on which classes were written before it.
 */
#include "platform/io/NrbfWriter.h"

#include <cstring>

namespace pm::nrbf {

void Writer::Int32(std::int32_t v) {
    // Unsigned, so the shifts work on the plain bit pattern; the low byte goes first on every
    // host. 300 (0x12C) becomes 2C 01 00 00, and -1 becomes four FF bytes.
    const auto u = static_cast<std::uint32_t>(v);
    const std::uint8_t b[4] = {static_cast<std::uint8_t>(u), static_cast<std::uint8_t>(u >> 8),
                               static_cast<std::uint8_t>(u >> 16), static_cast<std::uint8_t>(u >> 24)};
    out_.insert(out_.end(), b, b + 4);
}

void Writer::Single(float v) {
    std::uint32_t bits;
    // Copies the bits instead of converting the value: 1.0f is 0x3F800000 and leaves as 00 00 80
    // 3F.
    std::memcpy(&bits, &v, sizeof bits);
    Int32(static_cast<std::int32_t>(bits));
}

// A LengthPrefixedString: the UTF-8 byte count as a 7-bit varint, then the bytes.
void Writer::Name(std::string_view text) {
    auto length = static_cast<std::uint32_t>(text.size());
    // The body runs at least once, so empty text still writes its length byte, 0. A length of 300
    // gives AC 02: the low seven bits (2C) with the continuation bit set, then 2.
    do {
        std::uint8_t b = length & 0x7f;
        length >>= 7;
        if (length != 0) {
            b |= 0x80;
        }
        out_.push_back(b);
    } while (length != 0);
    out_.insert(out_.end(), text.begin(), text.end());
}

void Writer::TypeInfo(const MemberType& type) {
    switch (type.type) {
        case BinaryType::Primitive:
        case BinaryType::PrimitiveArray:
            Byte(static_cast<std::uint8_t>(type.primitive));
            break;
        case BinaryType::SystemClass:
            Name(type.className);
            break;
        case BinaryType::Class:
            Name(type.className);
            Int32(type.libraryId);
            break;
        // The remaining binary types have no additional information, so they add no bytes.
        default:
            break;
    }
}

void Writer::Header(std::int32_t rootId) {
    Byte(static_cast<std::uint8_t>(RecordType::SerializedStreamHeader));
    Int32(rootId);
    Int32(-1);
    Int32(1);
    Int32(0);
}

void Writer::Library(std::int32_t id, std::string_view name) {
    Byte(static_cast<std::uint8_t>(RecordType::BinaryLibrary));
    Int32(id);
    Name(name);
}

void Writer::ClassRecord(std::int32_t id, const ClassDeclaration& declaration, std::int32_t libraryId) {
    Byte(static_cast<std::uint8_t>(RecordType::ClassWithMembersAndTypes));
    Int32(id);
    Name(declaration.name);
    // This count comes from memberNames alone; if memberTypes had another length, a reader would
    // take the wrong bytes for the fields that follow.
    Int32(static_cast<std::int32_t>(declaration.memberNames.size()));
    for (const std::string& name : declaration.memberNames) {
        Name(name);
    }
    for (const MemberType& type : declaration.memberTypes) {
        Byte(static_cast<std::uint8_t>(type.type));
    }
    // A second pass, because the stream wants all the type bytes together before the first piece
    // of additional information.
    for (const MemberType& type : declaration.memberTypes) {
        TypeInfo(type);
    }
    Int32(libraryId);
}

void Writer::InlineValueHead(const ClassDeclaration& declaration, std::int32_t libraryId) {
    const std::int32_t id = -NextId();
    // emplace leaves an existing entry alone, so the map keeps the id of the first object. If the
    // counter gives 5 and later 6 for the same class, the first head carries -5 and the second is
    // ClassWithId, -6, -5. Only the name is compared, so declarations sharing a name must share a
    // layout.
    const auto [it, first] = inlineClassIds_.emplace(declaration.name, id);
    if (first) {
        ClassRecord(id, declaration, libraryId);
        return;
    }
    Byte(static_cast<std::uint8_t>(RecordType::ClassWithId));
    Int32(id);
    Int32(it->second);
}

void Writer::String(std::int32_t id, std::string_view value) {
    Byte(static_cast<std::uint8_t>(RecordType::BinaryObjectString));
    Int32(id);
    Name(value);
}

void Writer::Reference(std::int32_t id) {
    Byte(static_cast<std::uint8_t>(RecordType::MemberReference));
    Int32(id);
}

void Writer::Null() {
    Byte(static_cast<std::uint8_t>(RecordType::ObjectNull));
}

void Writer::ArraySinglePrimitive(std::int32_t id, PrimitiveType type, std::int32_t count,
                                  std::span<const std::uint8_t> packed) {
    Byte(static_cast<std::uint8_t>(RecordType::ArraySinglePrimitive));
    Int32(id);
    Int32(count);
    Byte(static_cast<std::uint8_t>(type));
    // The bytes go out as given: the caller has them in stream byte order already, and count must
    // match them.
    Bytes(packed);
}

void Writer::BinaryArrayHead(std::int32_t id, BinaryArrayType kind, std::int32_t length,
                             const MemberType& element) {
    Byte(static_cast<std::uint8_t>(RecordType::BinaryArray));
    Int32(id);
    Byte(static_cast<std::uint8_t>(kind));
    Int32(1);
    Int32(length);
    Byte(static_cast<std::uint8_t>(element.type));
    TypeInfo(element);
}

void Writer::MessageEnd() {
    Byte(static_cast<std::uint8_t>(RecordType::MessageEnd));
}

}  // namespace pm::nrbf
