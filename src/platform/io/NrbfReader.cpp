/*
 * Turns a binary remoting stream into a Document: a flat list of strings, class objects and arrays
 * that name each other by object id. ParseStream runs one Parser, whose ParseAll checks the header
 * and passes top-level records to ReadObjectRecord. Members and array elements come through
 * ReadValueRecord, which calls ReadObjectRecord for objects written in place, so nested data is
 * read by recursion. The readers share one position and one error, and the first failure ends the
 * parse. Class objects keep their member values in one shared store, and ViewMemberValues must run
 * once that store has stopped growing before ClassObject::Member can see them.
 */
#include "platform/io/NrbfReader.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace pm::nrbf {

// Looks the name up by position: the layout's names and the object's values run in parallel, so
// the index of one is the index of the other. The second bound covers an object whose `values`
// view is shorter than its layout, and such a member counts as absent. A linear search; with a
// repeated name the first match wins.
const Value* ClassObject::Member(std::string_view name) const {
    if (!layout) {
        return nullptr;
    }
    for (std::size_t i = 0; i < layout->memberNames.size() && i < values.size(); ++i) {
        if (layout->memberNames[i] == name) {
            return &values[i];
        }
    }
    return nullptr;
}

namespace {

// Where an id sits in the table by position: positive and negative ids (a serializer gives
// objects written inside another, such as structure elements, the negated next id) take turns.
std::uint64_t Slot(std::int32_t id) {
    // Widened to 64 bits before the sign changes, because the negation of the smallest 32-bit id
    // does not fit in 32 bits.
    const std::uint64_t magnitude = id < 0 ? -static_cast<std::int64_t>(id) : static_cast<std::int64_t>(id);
    // Ids -1, 1, -2, 2 land in slots 1, 2, 3, 4, and slot 0 stays unused. Id 0 must not get here,
    // as 2 * 0 - 1 would wrap around; both callers test for it first.
    return id > 0 ? 2 * magnitude : 2 * magnitude - 1;
}

}  // namespace

// Tries the table by position first, then the map that holds ids too far out for it. An empty slot
// is not yet a miss: the table may have grown past an id that was put in the map earlier.
const Object* Document::Find(std::int32_t id) const {
    if (id != 0) {
        const std::uint64_t slot = Slot(id);
        // Entries hold the object's index plus one, so 0 can mean an empty slot.
        if (slot < dense_.size() && dense_[slot] != 0) {
            return &objects_[dense_[slot] - 1];
        }
    }
    if (index_.empty()) {
        return nullptr;
    }
    const auto it = index_.find(id);
    return it == index_.end() ? nullptr : &objects_[it->second];
}

// Null has two causes here: the value is not a reference, or no object with that id was read. The
// second can happen in a partial document, whose references are not checked.
const Object* Document::Resolve(const Value& value) const {
    const Ref* ref = std::get_if<Ref>(&value);
    return ref ? Find(ref->id) : nullptr;
}

// An undeclared library id gives an empty view, and a found one views the string held in
// `libraries`.
std::string_view Document::LibraryName(std::int32_t id) const {
    const auto it = libraries.find(id);
    return it == libraries.end() ? std::string_view{} : std::string_view{it->second};
}

// For a decimal, `bits` is not the number but the index of its text in `decimals`, as stored by
// ReadPrimitiveValue. Another type or an index out of range gives an empty view.
std::string_view Document::DecimalText(const Primitive& value) const {
    if (value.type != PrimitiveType::Decimal || value.bits >= decimals.size()) {
        return {};
    }
    return decimals[static_cast<std::size_t>(value.bits)];
}

// Takes an object under a new id and returns false, with nothing stored, if the id is taken. Both
// places an id can live are checked, the map first, because an id in the map may now lie within
// the range of the grown table.
bool Document::Add(std::int32_t id, Object&& object) {
    if (!index_.empty() && index_.count(id) != 0) {
        return false;
    }
    // The table by position grows with the objects read, so a stream cannot make it larger than
    // a few times their number.
    const std::size_t near = 4 * objects_.size() + 128;
    // Id 0 has no slot, so it gets a position no table reaches and falls through to the map.
    const std::uint64_t at = id != 0 ? Slot(id) : std::numeric_limits<std::uint64_t>::max();
    if (at < dense_.size() || at < near) {
        if (at >= dense_.size()) {
            // `near` is above `at` here, so the new size covers the slot; doubling keeps the
            // number of regrowths low. With 100 objects `near` is 528, so slot 500 goes in the
            // table and slot 600, if the table is no larger, in the map.
            dense_.resize(std::max(near, 2 * dense_.size()), 0);
        }
        if (dense_[at] != 0) {
            return false;
        }
        dense_[at] = static_cast<std::uint32_t>(objects_.size() + 1);
    } else {
        index_.emplace(id, objects_.size());
    }
    // Must come after the index was recorded: both branches above use the size before the push as
    // the index of this object.
    objects_.push_back(std::move(object));
    return true;
}

// Points each class object's `values` at its run in `memberValues`. While parsing, objects carry
// only `firstValue`, since a span taken earlier would dangle as soon as an insert moved the store.
void Document::ViewMemberValues() {
    for (Object& o : objects_) {
        if (auto* c = std::get_if<ClassObject>(&o)) {
            const std::size_t count = c->layout ? c->layout->memberNames.size() : 0;
            c->values = std::span<const Value>(memberValues).subspan(c->firstValue, count);
        }
    }
}

// Works for signed and unsigned kinds alike because ReadPrimitiveValue has already widened the
// value to 64 bits by its own sign. UInt64 is left out, as its upper half does not fit the result;
// booleans, chars, dates and time spans also give nullopt.
std::optional<std::int64_t> AsInteger(const Primitive& value) {
    switch (value.type) {
        case PrimitiveType::Byte:
        case PrimitiveType::SByte:
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16:
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Int64:
            return static_cast<std::int64_t>(value.bits);
        default:
            return std::nullopt;
    }
}

// Reinterprets the low 32 bits as a float instead of converting the number: bits 0x3f800000 give
// 1.0f. A Double is not narrowed but gives nullopt.
std::optional<float> AsSingle(const Primitive& value) {
    if (value.type != PrimitiveType::Single) {
        return std::nullopt;
    }
    const auto bits = static_cast<std::uint32_t>(value.bits);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

namespace {

// Code 4 is the gap in PrimitiveType between Char and Decimal.
bool IsValidPrimitive(std::uint8_t code) {
    return code >= 1 && code <= 18 && code != 4;
}

// Primitive types that can be a value (not Null or String, which only name a type).
bool IsValuePrimitive(PrimitiveType type) {
    return type != PrimitiveType::Null && type != PrimitiveType::String;
}

class Parser {
public:
    Parser(std::span<const std::uint8_t> bytes, const ParseLimits& limits) : bytes_(bytes), limits_(limits) {}

    // Good for one call, since success moves the document out of the parser.
    Result<Document> Run() {
        if (!ParseAll()) {
            return Error{error_};
        }
        return std::move(doc_);
    }

private:
    std::span<const std::uint8_t> bytes_;
    // Held by reference, so the limits must outlive the parser.
    const ParseLimits& limits_;
    std::size_t pos_ = 0;
    std::string error_;
    Document doc_;
    // Layouts by the id of the object whose record spelled them out; later ClassWithId records
    // share them through the pointer.
    std::unordered_map<std::int32_t, std::shared_ptr<const ClassLayout>> layouts_;
    // Ids named by MemberReference records, kept for the check at the end of ParseAll.
    std::vector<std::int32_t> references_;
    std::vector<Value> pending_;  // member values of the class objects being read

    // Cannot wrap around, because the position moves forward only after Need or an equal check has
    // passed.
    std::size_t Remaining() const { return bytes_.size() - pos_; }

    // Returns false so that callers can fail and leave in one statement. Only the first message is
    // kept, so an outer reader cannot hide the inner cause. The byte named is the current
    // position, usually just past the item that was refused.
    bool Fail(const std::string& what) {
        if (error_.empty()) {
            error_ = what + " at byte " + std::to_string(pos_);
        }
        return false;
    }

    // Called before every read: the check stays inline, the message out of the way.
    bool Need(std::size_t n, const char* what) {
        // Compares with what remains instead of adding to the position, so a huge `n` cannot
        // overflow the test.
        if (n > Remaining()) [[unlikely]] {
            return EndsInside(what);
        }
        return true;
    }
    [[gnu::noinline]] bool EndsInside(const char* what) {
        return Fail(std::string("the stream ends inside ") + what);
    }

    // Reads a little-endian value whatever the byte order of the machine. On failure neither `out`
    // nor the position changes.
    template <class T>
    bool ReadLE(T& out, const char* what) {
        if (!Need(sizeof(T), what)) {
            return false;
        }
        // Must start at zero: the copy below fills only the low sizeof(T) bytes, and the cast then
        // takes exactly those.
        std::uint64_t v = 0;
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(&v, bytes_.data() + pos_, sizeof(T));
        } else {
            for (std::size_t i = 0; i < sizeof(T); ++i) {
                v |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
            }
        }
        pos_ += sizeof(T);
        out = static_cast<T>(v);
        return true;
    }

    bool ReadByte(std::uint8_t& out, const char* what) { return ReadLE(out, what); }
    bool ReadInt32(std::int32_t& out, const char* what) {
        std::uint32_t u = 0;
        if (!ReadLE(u, what)) {
            return false;
        }
        out = static_cast<std::int32_t>(u);
        return true;
    }

    // Reads an int32 that must not be negative, so that callers can cast it to an unsigned size.
    // It sets no upper limit; each caller has to hold the count against the bytes left or a limit.
    bool ReadCount(std::int32_t& out, const char* what) {
        if (!ReadInt32(out, what)) {
            return false;
        }
        if (out < 0) {
            return Fail(std::string("negative ") + what);
        }
        return true;
    }

    // Reads a length of one to five bytes, seven bits each with the lowest first and the high bit
    // meaning that more follow, then that many bytes of text. Bytes 0xAC 0x02 give 44 + (2 << 7) =
    // 300. The text is taken as it is, without a check of its encoding.
    bool ReadString(std::string& out, const char* what) {
        std::uint32_t length = 0;
        for (int i = 0;; ++i) {
            std::uint8_t b = 0;
            if (!ReadByte(b, what)) {
                return false;
            }
            // Four bytes give 28 bits, so the fifth may add only three. The test also refuses a
            // fifth byte with its high bit set, which is what ends the loop.
            if (i == 4 && b > 0x07) {
                return Fail(std::string("length of ") + what + " beyond 2^31-1");
            }
            length |= static_cast<std::uint32_t>(b & 0x7f) << (7 * i);
            if ((b & 0x80) == 0) {
                break;
            }
        }
        // Checked before the copy, so a false length near 2^31 fails here instead of allocating
        // that much.
        if (!Need(length, what)) {
            return false;
        }
        out.assign(reinterpret_cast<const char*>(bytes_.data() + pos_), length);
        pos_ += length;
        return true;
    }

    // With `asValue` set, Null and String are refused too: they are valid codes, but no raw value
    // of theirs could be read afterwards.
    bool ReadPrimitiveType(PrimitiveType& out, bool asValue) {
        std::uint8_t code = 0;
        if (!ReadByte(code, "a primitive type")) {
            return false;
        }
        if (!IsValidPrimitive(code)) {
            return Fail("unknown primitive type " + std::to_string(code));
        }
        out = static_cast<PrimitiveType>(code);
        if (asValue && !IsValuePrimitive(out)) {
            return Fail("primitive type " + std::to_string(code) + " carries no value");
        }
        return true;
    }

    // One UTF-8 sequence, checked.
    bool ReadChar(std::uint64_t& out) {
        std::uint8_t lead = 0;
        if (!ReadByte(lead, "a char")) {
            return false;
        }
        // The lead byte tells how many bytes follow and gives the top bits of the code point. A
        // byte of the form 10xxxxxx cannot lead and falls to the last branch.
        int extra = 0;
        std::uint32_t cp = 0;
        if (lead < 0x80) {
            cp = lead;
        } else if ((lead & 0xe0) == 0xc0) {
            extra = 1;
            cp = lead & 0x1f;
        } else if ((lead & 0xf0) == 0xe0) {
            extra = 2;
            cp = lead & 0x0f;
        } else if ((lead & 0xf8) == 0xf0) {
            extra = 3;
            cp = lead & 0x07;
        } else {
            return Fail("a char that is not UTF-8");
        }
        for (int i = 0; i < extra; ++i) {
            std::uint8_t b = 0;
            if (!ReadByte(b, "a char")) {
                return false;
            }
            if ((b & 0xc0) != 0x80) {
                return Fail("a char that is not UTF-8");
            }
            // Each following byte adds six bits: 0xC3 0xA9 starts with 3, then (3 << 6) | 0x29 =
            // 233.
            cp = (cp << 6) | (b & 0x3f);
        }
        out = cp;
        return true;
    }

    // Puts a value of any kind into the 64 bits of a Primitive. Signed integers are sign-extended,
    // unsigned ones and floating-point patterns are zero-extended, a char is its code point and a
    // decimal is an index. AsInteger, AsSingle and DecimalText rely on this.
    bool ReadPrimitiveValue(PrimitiveType type, Primitive& out) {
        out.type = type;
        switch (type) {
            case PrimitiveType::Char:
                return ReadChar(out.bits);
            case PrimitiveType::Decimal: {
                std::string text;
                if (!ReadString(text, "a decimal")) {
                    return false;
                }
                // The index is taken before the push, so it is that of the text added next.
                out.bits = doc_.decimals.size();
                doc_.decimals.push_back(std::move(text));
                return true;
            }
            case PrimitiveType::Boolean: {
                std::uint8_t b = 0;
                if (!ReadByte(b, "a boolean")) {
                    return false;
                }
                out.bits = b != 0 ? 1 : 0;
                return true;
            }
            case PrimitiveType::SByte: {
                std::uint8_t b = 0;
                if (!ReadByte(b, "an sbyte")) {
                    return false;
                }
                // The step through int8_t carries the sign: byte 0xFF becomes -1 in 64 bits, not
                // 255.
                out.bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(b)));
                return true;
            }
            case PrimitiveType::Int16: {
                std::uint16_t v = 0;
                if (!ReadLE(v, "an int16")) {
                    return false;
                }
                out.bits =
                    static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(v)));
                return true;
            }
            case PrimitiveType::Int32: {
                std::int32_t v = 0;
                if (!ReadInt32(v, "an int32")) {
                    return false;
                }
                out.bits = static_cast<std::uint64_t>(static_cast<std::int64_t>(v));
                return true;
            }
            // The remaining kinds of fixed width, among them Byte, the unsigned integers, Single,
            // Double and the 8-byte times. Null and String have size 0 and fail.
            default: {
                const std::size_t size = FixedSize(type);
                if (size == 0) {
                    return Fail("primitive type " + std::to_string(static_cast<int>(type)) +
                                " carries no value");
                }
                if (!Need(size, "a primitive value")) {
                    return false;
                }
                std::uint64_t v = 0;
                for (std::size_t i = 0; i < size; ++i) {
                    v |= static_cast<std::uint64_t>(bytes_[pos_ + i]) << (8 * i);
                }
                pos_ += size;
                out.bits = v;
                return true;
            }
        }
    }

    // The one way from the parser into the document, which enforces the object limit and unique,
    // nonzero ids. Readers call it once the object is complete, so objects nested in a record are
    // stored before the one that holds them.
    bool AddObject(std::int32_t id, Object&& object) {
        if (id == 0) {
            return Fail("object id 0");
        }
        if (doc_.ObjectCount() >= limits_.maxObjects) {
            return Fail("more than " + std::to_string(limits_.maxObjects) + " objects");
        }
        if (!doc_.Add(id, std::move(object))) {
            return Fail("object id " + std::to_string(id) + " used twice");
        }
        return true;
    }

    bool ReadLibrary() {
        std::int32_t id = 0;
        std::string name;
        if (!ReadInt32(id, "a library record") || !ReadString(name, "a library name")) {
            return false;
        }
        // A repeated id is refused even if the name is the same.
        if (!doc_.libraries.emplace(id, std::move(name)).second) {
            return Fail("library id " + std::to_string(id) + " used twice");
        }
        return true;
    }

    // Makes the order of records matter: a class record may name only a library that was read
    // earlier.
    bool CheckLibrary(std::int32_t id) {
        if (doc_.libraries.find(id) == doc_.libraries.end()) {
            return Fail("a class of library " + std::to_string(id) + ", which was not declared before it");
        }
        return true;
    }

    // ClassInfo: object id, name, member count and names.
    bool ReadClassInfo(std::int32_t& id, ClassLayout& layout) {
        std::int32_t count = 0;
        if (!ReadInt32(id, "a class record") || !ReadString(layout.name, "a class name") ||
            !ReadCount(count, "member count")) {
            return false;
        }
        // Every member name takes at least its length byte.
        if (static_cast<std::size_t>(count) > Remaining()) {
            return Fail("a member count of " + std::to_string(count) + " beyond the end of the stream");
        }
        // The test above bounds the count by the size of the stream, this one by the caller's
        // limit; both come before the resize so that a false count allocates nothing.
        if (static_cast<std::size_t>(count) > limits_.maxMembers) {
            return Fail("a class of " + std::to_string(count) + " members, more than " +
                        std::to_string(limits_.maxMembers));
        }
        layout.memberNames.resize(static_cast<std::size_t>(count));
        for (std::string& name : layout.memberNames) {
            if (!ReadString(name, "a member name")) {
                return false;
            }
        }
        return true;
    }

    // Reads the extra data that some member types carry; the others have none in the stream, so
    // nothing must be read for them. For PrimitiveArray the primitive is the type of the array's
    // elements.
    bool ReadAdditionalInfo(BinaryType type, PrimitiveType& primitive, std::string& className) {
        switch (type) {
            case BinaryType::Primitive:
                return ReadPrimitiveType(primitive, true);
            case BinaryType::PrimitiveArray:
                return ReadPrimitiveType(primitive, true);
            case BinaryType::SystemClass:
                return ReadString(className, "a class name");
            case BinaryType::Class: {
                // The library id is read only to move past it, and is neither kept nor checked.
                std::int32_t library = 0;
                return ReadString(className, "a class name") && ReadInt32(library, "a library id");
            }
            default:
                return true;
        }
    }

    bool ReadBinaryType(BinaryType& out) {
        std::uint8_t code = 0;
        if (!ReadByte(code, "a member type")) {
            return false;
        }
        // Has to precede the cast, as the switch in ReadAdditionalInfo would take an unknown code
        // for a type without extra data.
        if (code > 7) {
            return Fail("unknown member type " + std::to_string(code));
        }
        out = static_cast<BinaryType>(code);
        return true;
    }

    // Fills three lists parallel to `memberNames`. The stream holds the type codes of all members
    // first and their extra data after that, hence two loops: an Int32 member followed by a String
    // member is written as 0, 1, 8.
    bool ReadMemberTypes(ClassLayout& layout) {
        const std::size_t n = layout.memberNames.size();
        if (n > Remaining()) {
            // Already known to fail; the call only words the error.
            return Need(n, "the member types");
        }
        layout.memberTypes.resize(n);
        layout.memberPrimitive.assign(n, PrimitiveType::Null);
        layout.memberClassName.resize(n);
        for (BinaryType& t : layout.memberTypes) {
            if (!ReadBinaryType(t)) {
                return false;
            }
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (!ReadAdditionalInfo(layout.memberTypes[i], layout.memberPrimitive[i],
                                    layout.memberClassName[i])) {
                return false;
            }
        }
        return true;
    }

    // The member values of an object whose layout is known, then the object itself.
    bool ReadClassValues(std::int32_t id, std::shared_ptr<const ClassLayout> layout, int depth) {
        // Every member value takes at least one byte.
        if (layout->memberNames.size() > Remaining()) {
            return Fail("an object of " + std::to_string(layout->memberNames.size()) +
                        " members beyond the end of the stream");
        }
        // The values gather at the end of `pending_`; an object nested in a member's record
        // moves its own into the store before this one goes on.
        const std::size_t base = pending_.size();
        // Records without type information leave `memberTypes` empty; then each member is a full
        // record that tells its own kind.
        const bool typed = !layout->memberTypes.empty();
        for (std::size_t i = 0; i < layout->memberNames.size(); ++i) {
            if (typed && layout->memberTypes[i] == BinaryType::Primitive) {
                Primitive p;
                if (!ReadPrimitiveValue(layout->memberPrimitive[i], p)) {
                    return false;
                }
                pending_.emplace_back(p);
                continue;
            }
            Value v;
            // Read into a local and pushed only afterwards, because a nested object uses
            // `pending_` during this call and must leave it as it was. Null runs are not allowed,
            // so one record gives one member value.
            if (!ReadValueRecord(v, depth + 1, false)) {
                return false;
            }
            pending_.push_back(v);
        }
        ClassObject object;
        // Taken after the members were read, since nested objects append their own values to the
        // store in the meantime.
        object.firstValue = doc_.memberValues.size();
        doc_.memberValues.insert(doc_.memberValues.end(),
                                 pending_.begin() + static_cast<std::ptrdiff_t>(base), pending_.end());
        pending_.resize(base);
        object.layout = std::move(layout);
        return AddObject(id, std::move(object));
    }

    // Reads a record that spells out its class. The order follows the stream: names, then member
    // types if the kind has them, then the library id if it is not a system class, then the
    // values.
    bool ReadClassRecord(RecordType kind, std::int32_t& id, int depth) {
        auto layout = std::make_shared<ClassLayout>();
        if (!ReadClassInfo(id, *layout)) {
            return false;
        }
        const bool typed = kind == RecordType::ClassWithMembersAndTypes ||
                           kind == RecordType::SystemClassWithMembersAndTypes;
        if (typed && !ReadMemberTypes(*layout)) {
            return false;
        }
        if (kind == RecordType::ClassWithMembersAndTypes || kind == RecordType::ClassWithMembers) {
            if (!ReadInt32(layout->libraryId, "a library id") || !CheckLibrary(layout->libraryId)) {
                return false;
            }
        }
        // Registered before the values are read, so an object nested in this one can already use
        // the layout, as a linked list node holding the next node does.
        if (!layouts_.emplace(id, layout).second) {
            return Fail("object id " + std::to_string(id) + " used twice");
        }
        return ReadClassValues(id, std::move(layout), depth);
    }

    // Reads an object that borrows the layout of an earlier one. Its own id is not added to
    // `layouts_`, so `metadataId` has to name an object whose record spelled the class out.
    bool ReadClassWithId(std::int32_t& id, int depth) {
        std::int32_t metadataId = 0;
        if (!ReadInt32(id, "a class record") || !ReadInt32(metadataId, "a class record")) {
            return false;
        }
        const auto it = layouts_.find(metadataId);
        if (it == layouts_.end()) {
            return Fail("an object of the class of object " + std::to_string(metadataId) +
                        ", which has no class record before it");
        }
        return ReadClassValues(id, it->second, depth);
    }

    // Checked before the first element is read: each costs memory of its own.
    bool ArrayRecordsFit(const ArrayObject& array) {
        // Tests the declared count, not the bytes left, because a null run of a few bytes can
        // stand for a great many elements.
        if (array.count > limits_.maxArrayRecords) {
            return Fail("an array of " + std::to_string(array.count) + " elements, more than the " +
                        std::to_string(limits_.maxArrayRecords) + " this stream may hold");
        }
        return true;
    }

    // Whether the root object and every object that its members named in stopOnceRead refer to
    // have been read.
    bool ReadEnough() const {
        const Object* root = doc_.Root();
        const auto* c = root ? std::get_if<ClassObject>(root) : nullptr;
        if (!c || !c->layout) {
            return false;
        }
        const std::vector<std::string>& names = c->layout->memberNames;
        for (std::size_t i = 0; i < names.size(); ++i) {
            // Names the root does not have do not hold up the stop, and neither do wanted members
            // that are null or primitive. Only the object referred to directly must be present,
            // not what it refers to in turn.
            const bool wanted = std::find(limits_.stopOnceRead.begin(), limits_.stopOnceRead.end(),
                                          names[i]) != limits_.stopOnceRead.end();
            // Goes to the store by `firstValue`, since the object's `values` view is not set until
            // the parse ends.
            const Ref* ref = wanted ? std::get_if<Ref>(&doc_.memberValues[c->firstValue + i]) : nullptr;
            if (ref && !doc_.Find(ref->id)) {
                return false;
            }
        }
        return true;
    }

    // Elements that are records, null runs counting for several, until `count` are read.
    bool ReadElementRecords(ArrayObject& array, int depth) {
        if (!ArrayRecordsFit(array)) {
            return false;
        }
        std::int64_t left = array.count;
        while (left > 0) {
            // Each element record takes at least one byte: no more can be pending than remain,
            // so the element list grows only with what is actually read.
            Value v;
            if (!ReadValueRecord(v, depth + 1, true)) {
                return false;
            }
            if (const Null* n = std::get_if<Null>(&v)) {
                // An empty run would add an entry that stands for no element, and a run longer
                // than `left` would overshoot the array's length.
                if (n->count == 0 || n->count > left) {
                    return Fail("a run of " + std::to_string(n->count) + " nulls where " +
                                std::to_string(left) + " elements are left");
                }
                left -= n->count;
            } else {
                --left;
            }
            // A run stays one entry, so `elements` can be shorter than `count`: a reference, three
            // nulls in a run and a reference make 3 entries for a count of 5. Finding an element
            // by index means adding up the runs.
            array.elements.push_back(v);
        }
        return true;
    }

    // Fixed-width values are not decoded but left as a view of the input in `packed`; chars and
    // decimals vary in length and are read one by one into `elements`.
    bool ReadPrimitiveElements(ArrayObject& array) {
        const PrimitiveType type = array.elementPrimitive;
        const std::size_t size = FixedSize(type);
        if (size == 0) {
            // Char and Decimal: each value takes at least one byte.
            if (static_cast<std::size_t>(array.count) > Remaining()) {
                return Need(static_cast<std::size_t>(array.count), "an array");
            }
            if (!ArrayRecordsFit(array)) {
                return false;
            }
            array.elements.reserve(static_cast<std::size_t>(array.count));
            for (std::int32_t i = 0; i < array.count; ++i) {
                Primitive p;
                if (!ReadPrimitiveValue(type, p)) {
                    return false;
                }
                array.elements.emplace_back(p);
            }
            return true;
        }
        // Multiplied in 64 bits: 2^31-1 values of 8 bytes pass the range of 32 bits.
        const std::uint64_t total = static_cast<std::uint64_t>(array.count) * size;
        if (total > Remaining()) {
            return Fail("an array of " + std::to_string(array.count) +
                        " values beyond the end of the stream");
        }
        // No copy is made, so the input bytes must stay alive and unchanged for as long as the
        // array is used. The values keep the stream's little-endian order.
        array.packed = bytes_.subspan(pos_, static_cast<std::size_t>(total));
        pos_ += static_cast<std::size_t>(total);
        return true;
    }

    bool ReadArraySinglePrimitive(std::int32_t& id) {
        ArrayObject array;
        array.elementType = BinaryType::Primitive;
        if (!ReadInt32(id, "an array record") || !ReadCount(array.count, "array length") ||
            !ReadPrimitiveType(array.elementPrimitive, true)) {
            return false;
        }
        return ReadPrimitiveElements(array) && AddObject(id, std::move(array));
    }

    bool ReadArraySingleRecords(RecordType kind, std::int32_t& id, int depth) {
        ArrayObject array;
        array.elementType = kind == RecordType::ArraySingleString ? BinaryType::String : BinaryType::Object;
        if (!ReadInt32(id, "an array record") || !ReadCount(array.count, "array length")) {
            return false;
        }
        return ReadElementRecords(array, depth) && AddObject(id, std::move(array));
    }

    // Reads the general array record: kind, rank, a length per dimension, lower bounds for the
    // offset kinds, element type, elements. Only the rank and the total count are kept, so a 3 by
    // 4 array becomes 12 elements in a row.
    bool ReadBinaryArray(std::int32_t& id, int depth) {
        ArrayObject array;
        std::uint8_t kind = 0;
        std::int32_t rank = 0;
        if (!ReadInt32(id, "an array record") || !ReadByte(kind, "an array record") ||
            !ReadInt32(rank, "an array record")) {
            return false;
        }
        if (kind > 5) {
            return Fail("unknown array kind " + std::to_string(kind));
        }
        array.arrayType = static_cast<BinaryArrayType>(kind);
        if (rank < 1 || rank > 32) {
            return Fail("an array of rank " + std::to_string(rank));
        }
        std::int64_t total = 1;
        array.rank = rank;
        for (std::int32_t i = 0; i < rank; ++i) {
            std::int32_t length = 0;
            if (!ReadCount(length, "array length")) {
                return false;
            }
            total *= length;
            // Tested after each dimension: both factors are then below 2^31, so the product fits
            // in 64 bits. A length of 0 makes the total 0 for good.
            if (total > std::numeric_limits<std::int32_t>::max()) {
                return Fail("an array of more than 2^31-1 elements");
            }
        }
        if (array.arrayType == BinaryArrayType::SingleOffset ||
            array.arrayType == BinaryArrayType::JaggedOffset ||
            array.arrayType == BinaryArrayType::RectangularOffset) {
            // The bounds are read to reach the element type that follows, then dropped.
            for (std::int32_t i = 0; i < rank; ++i) {
                std::int32_t lowerBound = 0;
                if (!ReadInt32(lowerBound, "an array's lower bounds")) {
                    return false;
                }
            }
        }
        array.count = static_cast<std::int32_t>(total);
        std::string className;
        if (!ReadBinaryType(array.elementType) ||
            !ReadAdditionalInfo(array.elementType, array.elementPrimitive, className)) {
            return false;
        }
        // Only raw primitives lie in the stream without record codes; an array of primitive
        // arrays, for one, holds a record per element.
        const bool ok = array.elementType == BinaryType::Primitive ? ReadPrimitiveElements(array)
                                                                   : ReadElementRecords(array, depth);
        return ok && AddObject(id, std::move(array));
    }

    // A record that stands for a value: a member that is not a raw primitive, or an array
    // element. Library records before it are taken in passing. `inArray` allows null runs.
    bool ReadValueRecord(Value& out, int depth, bool inArray) {
        // Reading nested records uses the call stack, so the depth is capped before going further
        // down. ParseAll starts at 0 and each level of members or elements adds one.
        if (depth > kMaxNesting) {
            return Fail("records nested deeper than " + std::to_string(kMaxNesting));
        }
        for (;;) {
            std::uint8_t code = 0;
            if (!ReadByte(code, "a value record")) {
                return false;
            }
            const auto kind = static_cast<RecordType>(code);
            std::int32_t id = 0;
            switch (kind) {
                case RecordType::BinaryLibrary:
                    if (!ReadLibrary()) {
                        return false;
                    }
                    // Goes round the outer loop, as a library record gives no value and the one
                    // wanted is still to come.
                    continue;
                case RecordType::ObjectNull:
                    out = Null{1};
                    return true;
                case RecordType::ObjectNullMultiple256:
                case RecordType::ObjectNullMultiple: {
                    if (!inArray) {
                        return Fail("a run of nulls outside an array");
                    }
                    std::uint32_t n = 0;
                    if (kind == RecordType::ObjectNullMultiple256) {
                        std::uint8_t b = 0;
                        if (!ReadByte(b, "a null run")) {
                            return false;
                        }
                        n = b;
                    } else {
                        std::int32_t c = 0;
                        if (!ReadCount(c, "null count")) {
                            return false;
                        }
                        n = static_cast<std::uint32_t>(c);
                    }
                    out = Null{n};
                    return true;
                }
                case RecordType::MemberReference: {
                    if (!ReadInt32(id, "a reference")) {
                        return false;
                    }
                    // Not looked up yet, because the object may stand later in the stream or, in a
                    // cycle, still be in the middle of being read.
                    references_.push_back(id);
                    out = Ref{id};
                    return true;
                }
                case RecordType::MemberPrimitiveTyped: {
                    PrimitiveType type{};
                    Primitive p;
                    if (!ReadPrimitiveType(type, true) || !ReadPrimitiveValue(type, p)) {
                        return false;
                    }
                    out = p;
                    return true;
                }
                default:
                    // The object is written in place: it goes into the document under its own id,
                    // and the member or element gets a reference to it, just as if it had been
                    // stored elsewhere. No entry in `references_` is needed, since it is already
                    // there.
                    if (!ReadObjectRecord(kind, id, depth)) {
                        return false;
                    }
                    out = Ref{id};
                    return true;
            }
        }
    }

    // A record that defines an object (string, class or array), read in full.
    bool ReadObjectRecord(RecordType kind, std::int32_t& id, int depth) {
        switch (kind) {
            case RecordType::BinaryObjectString: {
                StringObject s;
                return ReadInt32(id, "a string record") && ReadString(s.value, "a string") &&
                       AddObject(id, std::move(s));
            }
            case RecordType::ClassWithMembersAndTypes:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembers:
                return ReadClassRecord(kind, id, depth);
            case RecordType::ClassWithId:
                return ReadClassWithId(id, depth);
            case RecordType::ArraySinglePrimitive:
                return ReadArraySinglePrimitive(id);
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString:
                return ReadArraySingleRecords(kind, id, depth);
            case RecordType::BinaryArray:
                return ReadBinaryArray(id, depth);
            default:
                // Steps back onto the type byte so that the error names the place of the record
                // itself. This relies on both callers having read exactly that byte last.
                --pos_;
                return Fail("unexpected record type " + std::to_string(static_cast<int>(kind)));
        }
    }

    // Succeeds in one of two ways: at MessageEnd, with the references and the root checked, or
    // early, once what `stopOnceRead` asks for is there.
    bool ParseAll() {
        std::uint8_t code = 0;
        if (!ReadByte(code, "the header")) {
            return false;
        }
        if (code != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader)) {
            --pos_;
            return Fail("no stream header");
        }
        std::int32_t headerId = 0, major = 0, minor = 0;
        if (!ReadInt32(doc_.rootId, "the header") || !ReadInt32(headerId, "the header") ||
            !ReadInt32(major, "the header") || !ReadInt32(minor, "the header")) {
            return false;
        }
        // `headerId` is read to get past it but not used; the version must be exactly 1.0.
        if (major != 1 || minor != 0) {
            return Fail("stream version " + std::to_string(major) + "." + std::to_string(minor));
        }
        for (;;) {
            if (!ReadByte(code, "a record")) {
                return false;
            }
            const auto kind = static_cast<RecordType>(code);
            // The normal end. Running out of bytes before this record is an error, and bytes after
            // it are not looked at.
            if (kind == RecordType::MessageEnd) {
                break;
            }
            if (kind == RecordType::BinaryLibrary) {
                if (!ReadLibrary()) {
                    return false;
                }
                continue;
            }
            std::int32_t id = 0;
            if (!ReadObjectRecord(kind, id, 0)) {
                return false;
            }
            // Asked after each top-level object. The early return skips the reference check below,
            // as objects not yet read would fail it; `partial` tells the caller so.
            if (!limits_.stopOnceRead.empty() && ReadEnough()) {
                doc_.partial = true;
                doc_.ViewMemberValues();
                return true;
            }
        }
        // Possible only now that the whole stream was read, since references may point forward.
        // After this, Resolve finds an object for each reference in a document that is not
        // partial.
        for (std::int32_t id : references_) {
            if (!doc_.Find(id)) {
                return Fail("a reference to object " + std::to_string(id) +
                            ", which the stream does not hold");
            }
        }
        if (!doc_.Root()) {
            return Fail("no root object " + std::to_string(doc_.rootId));
        }
        // Nothing is added to `memberValues` after this point, so the views taken here stay good.
        doc_.ViewMemberValues();
        return true;
    }
};

}  // namespace

// The result can view `bytes` through packed arrays, so the caller must keep the buffer as long as
// the document; `limits` is needed only during the call.
Result<Document> ParseStream(std::span<const std::uint8_t> bytes, const ParseLimits& limits) {
    return Parser(bytes, limits).Run();
}

}  // namespace pm::nrbf
