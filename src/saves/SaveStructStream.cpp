/*
 * Writes a SaveStruct as a BinaryFormatter stream and maps such a stream back into one. The writer
 * hands out object ids while it goes down the root's members, then writes the arrays those members
 * refer to. Its calls must keep to the order SaveStructDeclaration gives, since the values carry
 * no names. Reading is one path for both public readers: Deserialize parses the bytes into a
 * Document under RecordLimits, and RecordMapper then picks the members out by name. A list item
 * takes the same path but stops early, in the parse and in the mapping.
 */
#include "saves/SaveStructStream.h"

#include <array>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "platform/io/NrbfReader.h"
#include "platform/io/NrbfWriter.h"

namespace pm {
namespace {

using namespace nrbf;

constexpr std::int32_t kRootId = 1;

MemberType PrimitiveOf(PrimitiveType type) {
    return {BinaryType::Primitive, type, {}, 0};
}
MemberType PrimitiveArrayOf(PrimitiveType type) {
    return {BinaryType::PrimitiveArray, type, {}, 0};
}
// A class type is told by its name and its library's id; the Int32 only fills the primitive slot,
// which means nothing for this type.
MemberType ClassOf(std::string_view name, std::int32_t library) {
    return {BinaryType::Class, PrimitiveType::Int32, std::string(name), library};
}

// Names and types pair up by position, and SerializeSaveStruct writes the values in this same
// order: a member added or moved here must be added or moved there too, or every later value is
// read as the wrong member.
ClassDeclaration SaveStructDeclaration(std::int32_t library) {
    const std::string vectorArray = std::string(kVector3TypeName) + "[]";
    return {std::string(kSaveStructTypeName),
            {"ID", "savePath", "textureFormat", "texWidth", "texHeigth", "useRotation", "previewTextureData",
             "savedTextureData", "puzzleType", "devisions", "states", "puzzleList", "rotationList"},
            {{BinaryType::String, PrimitiveType::Int32, {}, 0},
             {BinaryType::String, PrimitiveType::Int32, {}, 0},
             ClassOf(kTextureFormatTypeName, library),
             PrimitiveOf(PrimitiveType::Int32),
             PrimitiveOf(PrimitiveType::Int32),
             PrimitiveOf(PrimitiveType::Boolean),
             PrimitiveArrayOf(PrimitiveType::Byte),
             PrimitiveArrayOf(PrimitiveType::Byte),
             PrimitiveOf(PrimitiveType::Int32),
             PrimitiveOf(PrimitiveType::Int32),
             {BinaryType::SystemClass, PrimitiveType::Int32, "System.Int32[][]", 0},
             ClassOf(vectorArray, library),
             ClassOf(vectorArray, library)}};
}

void WriteVectors(Writer& w, std::int32_t id, const std::vector<Vector3Serializable>& list,
                  const ClassDeclaration& vector, std::int32_t library) {
    w.BinaryArrayHead(id, BinaryArrayType::Single, static_cast<std::int32_t>(list.size()),
                      ClassOf(kVector3TypeName, library));
    for (const Vector3Serializable& v : list) {
        w.InlineValueHead(vector, library);
        w.Single(v.x);
        w.Single(v.y);
        w.Single(v.z);
    }
}

}  // namespace

std::vector<std::uint8_t> SerializeSaveStruct(const SaveStruct& record) {
    // Feeds the size estimate below. A 48-piece record with angles counts 96 vectors, or 2,016
    // bytes; without angles, half that.
    const std::size_t vectors =
        record.puzzleList.size() + (record.rotationList ? record.rotationList->size() : 0);
    Writer w(1024 + record.previewTextureData.size() + record.savedTextureData.size() +
             record.states.size() * 32 + vectors * 21);
    // Ids in the order the formatter meets the objects: the root, its library, the members in
    // order (arrays are referenced from the root and written after it, first in, first out).
    const std::int32_t root = w.NextId();
    const std::int32_t library = w.NextId();
    w.Header(root);
    w.Library(library, kSaveLibraryName);
    w.ClassRecord(root, SaveStructDeclaration(library), library);
    const std::int32_t id = w.NextId();
    w.String(id, record.ID);
    // The runtime has one empty string, so two empty members are one object.
    if (record.ID.empty() && record.savePath.empty()) {
        w.Reference(id);
    } else {
        w.String(w.NextId(), record.savePath);
    }
    // An enumeration goes into the stream as a value type with the single member `value__`;
    // RecordMapper::Format unwraps it again.
    w.InlineValueHead({std::string(kTextureFormatTypeName), {"value__"}, {PrimitiveOf(PrimitiveType::Int32)}},
                      library);
    w.Int32(record.textureFormat);
    w.Int32(record.texWidth);
    w.Int32(record.texHeigth);
    w.Bool(record.useRotation);
    // From here to the angles the root holds only references. Each id is taken now because the
    // array it names comes later in the stream.
    const std::int32_t preview = w.NextId();
    w.Reference(preview);
    const std::int32_t picture = w.NextId();
    w.Reference(picture);
    w.Int32(record.puzzleType);
    w.Int32(record.devisions);
    const std::int32_t states = w.NextId();
    w.Reference(states);
    const std::int32_t positions = w.NextId();
    w.Reference(positions);
    std::int32_t angles = 0;
    // An absent list still needs a value, as the root declares the member, so it becomes a null.
    // An empty list is different: it gets an id and an array of length 0, and reads back as
    // present.
    if (record.rotationList) {
        angles = w.NextId();
        w.Reference(angles);
    } else {
        w.Null();
    }

    w.ArraySinglePrimitive(preview, PrimitiveType::Byte,
                           static_cast<std::int32_t>(record.previewTextureData.size()),
                           record.previewTextureData);
    w.ArraySinglePrimitive(picture, PrimitiveType::Byte,
                           static_cast<std::int32_t>(record.savedTextureData.size()),
                           record.savedTextureData);

    w.BinaryArrayHead(states, BinaryArrayType::Jagged, static_cast<std::int32_t>(record.states.size()),
                      PrimitiveArrayOf(PrimitiveType::Int32));
    // The rows in the order they were first met, which the map below cannot give. The pointers are
    // borrowed from `record`.
    std::vector<std::pair<std::int32_t, const EdgeStateArray*>> rows;
    rows.reserve(record.states.size());
    // Keyed by the array's address, not its contents: two pieces with equal states in separate
    // arrays stay separate after a round trip.
    std::unordered_map<const EdgeStateArray*, std::int32_t> rowIds;
    const EdgeStateArray* last = nullptr;
    // If the next id is 10, entries A, B, A, A give A 10 and B 11; the third entry spends 12, the
    // fourth nothing, and the references read 10, 11, 10, 10. A null leaves `last` alone, so A,
    // null, A spends no extra id.
    for (const EdgeStates& row : record.states) {
        if (!row) {
            w.Null();
            continue;
        }
        const auto [it, first] = rowIds.emplace(row.get(), 0);
        if (first) {
            it->second = w.NextId();
            rows.emplace_back(it->second, row.get());
        } else if (row.get() != last) {
            // The formatter's id lookup spends an id on a known object unless it is the one it
            // looked up just before; later ids follow suit.
            (void)w.NextId();
        }
        last = row.get();
        w.Reference(it->second);
    }

    const ClassDeclaration vector{std::string(kVector3TypeName),
                                  {"x", "y", "z"},
                                  {PrimitiveOf(PrimitiveType::Single), PrimitiveOf(PrimitiveType::Single),
                                   PrimitiveOf(PrimitiveType::Single)}};
    // Places, then angles, then the rows: the order in which their ids were taken above.
    WriteVectors(w, positions, record.puzzleList, vector, library);
    if (record.rotationList) {
        WriteVectors(w, angles, *record.rotationList, vector, library);
    }

    for (const auto& [id, row] : rows) {
        // The empty span adds no data to the array's head, so the four states must follow at once
        // to make up the announced length.
        w.ArraySinglePrimitive(id, PrimitiveType::Int32, 4, {});
        for (std::int32_t state : *row) {
            w.Int32(state);
        }
    }
    w.MessageEnd();
    return w.Take();
}

namespace {

// Reads the members of the root object into a record; the first problem ends it.
class RecordMapper {
public:
    // Keeps references to `doc` and `root`, so both must outlive the mapper. `streamBytes` serves
    // as the upper bound on the number of `states` entries.
    RecordMapper(const Document& doc, const ClassObject& root, std::size_t streamBytes, bool withPicture,
                 std::span<const std::uint8_t>* pictureView, bool listItem)
        : doc_(doc),
          root_(root),
          streamBytes_(streamBytes),
          withPicture_(withPicture),
          pictureView_(pictureView),
          listItem_(listItem) {}

    // Means something only after Map has returned false.
    std::string error;

    // The check for required members comes first because States and Vectors use their member
    // without testing that it exists. After a failure `out` may be partly filled, and Deserialize
    // discards it.
    bool Map(SaveStruct& out) {
        for (const char* required : {"devisions", "states", "puzzleList"}) {
            if (!root_.Member(required)) {
                return Fail(std::string("not a saved puzzle: it has no member ") + required);
            }
        }
        // The chain stops at the first member that fails, so `error` keeps that member's message.
        if (!Text("ID", out.ID) || !Text("savePath", out.savePath) || !Format(out.textureFormat) ||
            !Int32("texWidth", out.texWidth) || !Int32("texHeigth", out.texHeigth) ||
            !Bool("useRotation", out.useRotation) || !Bytes("previewTextureData", out.previewTextureData) ||
            !Int32("puzzleType", out.puzzleType) || !Int32("devisions", out.devisions)) {
            return false;
        }
        // A list item's parse may have ended before the picture and the piece arrays, so nothing
        // below may be looked up for it.
        if (listItem_) {
            return true;
        }
        if (!Bytes("savedTextureData", out.savedTextureData, withPicture_, pictureView_) ||
            !States(out.states) || !Vectors("puzzleList", out.puzzleList)) {
            return false;
        }
        // A missing member and a null one both end as no list at all, while an empty array gives a
        // list with no entries.
        const Value* angles = root_.Member("rotationList");
        if (angles && !std::holds_alternative<Null>(*angles)) {
            out.rotationList.emplace();
            return Vectors("rotationList", *out.rotationList);
        }
        out.rotationList.reset();
        return true;
    }

private:
    const Document& doc_;
    const ClassObject& root_;
    std::size_t streamBytes_;
    bool withPicture_ = true;
    std::span<const std::uint8_t>* pictureView_ = nullptr;
    bool listItem_ = false;

    bool Fail(const std::string& what) {
        error = what;
        return false;
    }
    bool WrongType(const char* member, const char* expected) {
        return Fail(std::string("member ") + member + " is not " + expected);
    }

    // A missing or null text passes and leaves `out` as it was. Both texts may refer to one string
    // object, as the writer does when both are empty; each member gets its own copy.
    bool Text(const char* name, std::string& out) {
        const Value* v = root_.Member(name);
        if (!v || std::holds_alternative<Null>(*v)) {
            return true;
        }
        const auto* s = doc_.Resolve(*v) ? std::get_if<StringObject>(doc_.Resolve(*v)) : nullptr;
        if (!s) {
            return WrongType(name, "a string");
        }
        out = s->value;
        return true;
    }

    // Takes an Int32 and no other width. The narrowing keeps the low 32 bits, so a stored −1 comes
    // back as −1.
    static std::optional<std::int32_t> AsInt32(const Value& v) {
        const auto* p = std::get_if<nrbf::Primitive>(&v);
        if (!p || p->type != PrimitiveType::Int32) {
            return std::nullopt;
        }
        return static_cast<std::int32_t>(static_cast<std::int64_t>(p->bits));
    }

    // Only a missing member keeps the default. A null is a wrong type here, unlike for texts and
    // arrays.
    bool Int32(const char* name, std::int32_t& out) {
        const Value* v = root_.Member(name);
        if (!v) {
            return true;
        }
        const auto i = AsInt32(*v);
        if (!i) {
            return WrongType(name, "an int32");
        }
        out = *i;
        return true;
    }

    // An enumeration value: the nested object's `value__`, or a plain integer.
    bool Format(std::int32_t& out) {
        const Value* v = root_.Member("textureFormat");
        if (!v) {
            return true;
        }
        if (const auto i = AsInt32(*v)) {
            out = *i;
            return true;
        }
        const Object* o = doc_.Resolve(*v);
        const auto* e = o ? std::get_if<ClassObject>(o) : nullptr;
        const Value* inner = e ? e->Member("value__") : nullptr;
        const auto* p = inner ? std::get_if<nrbf::Primitive>(inner) : nullptr;
        // The range is checked before narrowing, for an enumeration stored in a wider type:
        // 4294967300 would otherwise turn into 4.
        const auto i = p ? AsInteger(*p) : std::nullopt;
        if (!i || *i < std::numeric_limits<std::int32_t>::min() ||
            *i > std::numeric_limits<std::int32_t>::max()) {
            return WrongType("textureFormat", "a 32-bit enumeration");
        }
        out = static_cast<std::int32_t>(*i);
        return true;
    }

    bool Bool(const char* name, bool& out) {
        const Value* v = root_.Member(name);
        if (!v) {
            return true;
        }
        const auto* p = std::get_if<nrbf::Primitive>(v);
        if (!p || p->type != PrimitiveType::Boolean) {
            return WrongType(name, "a boolean");
        }
        out = p->bits != 0;
        return true;
    }

    const ArrayObject* Array(const Value& v) const {
        const Object* o = doc_.Resolve(v);
        return o ? std::get_if<ArrayObject>(o) : nullptr;
    }

    // The type is checked even when nothing is copied. A missing or null member returns before
    // `view` is set, which is why Deserialize clears the view beforehand.
    bool Bytes(const char* name, std::vector<std::uint8_t>& out, bool copy = true,
               std::span<const std::uint8_t>* view = nullptr) {
        const Value* v = root_.Member(name);
        if (!v || std::holds_alternative<Null>(*v)) {
            return true;
        }
        const ArrayObject* a = Array(*v);
        if (!a || a->rank != 1 || !a->IsPacked(PrimitiveType::Byte)) {
            return WrongType(name, "a byte array");
        }
        if (view) {
            *view = a->packed;
        }
        if (copy) {
            out.assign(a->packed.begin(), a->packed.end());
        }
        return true;
    }

    // The callers walk `elements`, so an array of primitives is turned away. What the elements are
    // is left to the callers, which check them one by one.
    static bool IsElementArray(const ArrayObject& a) {
        return a.rank == 1 && a.elementType != BinaryType::Primitive;
    }

    bool States(std::vector<EdgeStates>& out) {
        const Value* v = root_.Member("states");
        if (std::holds_alternative<Null>(*v)) {
            return true;
        }
        const ArrayObject* a = Array(*v);
        if (!a || !IsElementArray(*a)) {
            return WrongType("states", "an array of int32 arrays");
        }
        // Null runs are kept compact by the reader; a record has far fewer pieces than bytes.
        if (static_cast<std::size_t>(a->count) > streamBytes_) {
            return Fail("member states holds more entries than the stream has bytes");
        }
        // `count` is the length with null runs spread out: a row, a run of five nulls and a row
        // are three `elements` but a count of 7.
        out.reserve(static_cast<std::size_t>(a->count));
        // Rows referred to more than once share their states. A serializer writes each row once,
        // with ids that only grow: then no two entries can share, and none is looked up.
        bool rising = true;
        // Ids 10, 11, 12 count as rising; 10, 11, 10 do not, and then every row goes through the
        // map. Nulls in between change nothing.
        std::int32_t last = std::numeric_limits<std::int32_t>::min();
        for (const Value& e : a->elements) {
            if (const Ref* r = std::get_if<Ref>(&e)) {
                rising = rising && r->id > last;
                last = r->id;
            }
        }
        std::unordered_map<std::int32_t, EdgeStates> shared;
        for (const Value& e : a->elements) {
            if (const Null* n = std::get_if<Null>(&e)) {
                // The run is spread out again so that each row's index remains its piece's index;
                // the entry number in the error below relies on this too.
                out.insert(out.end(), n->count, nullptr);
                continue;
            }
            const ArrayObject* row = Array(e);
            if (!row || row->rank != 1 || row->count != 4 || !row->IsPacked(PrimitiveType::Int32)) {
                return Fail("entry " + std::to_string(out.size()) +
                            " of member states is not an int32 array of 4");
            }
            EdgeStates fresh;
            // `fresh` is empty on every pass, so a rising list gets a new array per entry. A map
            // slot is empty only the first time its id is met; later entries with that id share
            // the array made then.
            EdgeStates& states = rising ? fresh : shared[std::get<Ref>(e).id];
            if (!states) {
                states = std::make_shared<EdgeStateArray>();
                // The bytes are little-endian and put together one at a time, so the machine's own
                // byte order does not matter: FF FF FF FF gives −1, 01 00 00 00 gives 1. A value
                // such as 7 is kept as read; SavedRecordRefusal turns it away later.
                for (std::size_t i = 0; i < 4; ++i) {
                    std::uint32_t u = 0;
                    for (std::size_t b = 0; b < 4; ++b) {
                        u |= static_cast<std::uint32_t>(row->packed[i * 4 + b]) << (8 * b);
                    }
                    (*states)[i] = static_cast<std::int32_t>(u);
                }
            }
            out.push_back(states);
        }
        return true;
    }

    bool Vectors(const char* name, std::vector<Vector3Serializable>& out) {
        const Value* v = root_.Member(name);
        if (std::holds_alternative<Null>(*v)) {
            return true;
        }
        const ArrayObject* a = Array(*v);
        if (!a || !IsElementArray(*a)) {
            return WrongType(name, "an array of Vector3Serializable");
        }
        out.reserve(a->elements.size());
        // The elements share their class's layout: where x, y and z sit is looked up once.
        const nrbf::ClassLayout* known = nullptr;
        // Looked up again only when an element has another layout: 2,240 places of one class cost
        // 3 searches by name instead of 6,720.
        std::array<std::size_t, 3> at{};
        for (const Value& e : a->elements) {
            const Object* o = doc_.Resolve(e);
            const auto* c = o ? std::get_if<ClassObject>(o) : nullptr;
            if (c && c->layout.get() != known) {
                known = c->layout.get();
                at = {MemberIndex(*c, "x"), MemberIndex(*c, "y"), MemberIndex(*c, "z")};
            }
            Vector3Serializable vec;
            // `!c` has to come first, since a null entry or one that is not a class has no values
            // to index.
            if (!c || !Component(*c, at[0], vec.x) || !Component(*c, at[1], vec.y) ||
                !Component(*c, at[2], vec.z)) {
                return Fail("entry " + std::to_string(out.size()) + " of member " + name +
                            " is not a vector of three singles");
            }
            out.push_back(vec);
        }
        return true;
    }

    // The member's place among the class's values; past the end when it has none.
    static std::size_t MemberIndex(const ClassObject& c, const char* name) {
        // Member points into `values`, so the distance from its start is the index.
        const Value* v = c.Member(name);
        return v ? static_cast<std::size_t>(v - c.values.data()) : c.values.size();
    }

    static bool Component(const ClassObject& c, std::size_t index, float& out) {
        // The bounds test also catches the past-the-end index that MemberIndex gives for a missing
        // member, which makes the entry an error.
        const Value* v = index < c.values.size() ? &c.values[index] : nullptr;
        const auto* p = v ? std::get_if<nrbf::Primitive>(v) : nullptr;
        const auto f = p ? AsSingle(*p) : std::nullopt;
        if (!f) {
            return false;
        }
        out = *f;
        return true;
    }
};

}  // namespace

namespace {

// A record of the largest board holds its root, two strings, the format, two byte arrays, and per
// piece a row of states, a place and an angle: the margin leaves room for other writers' shapes.
ParseLimits RecordLimits() {
    ParseLimits limits;
    limits.maxArrayRecords = kMaxRecordPieces;
    // With 2,240 pieces this allows 9,216 objects. Three per piece take 6,720, leaving 2,496 for
    // the few others and for the margin.
    limits.maxObjects = 4 * static_cast<std::size_t>(kMaxRecordPieces) + 256;
    limits.maxMembers = 64;
    return limits;
}

Result<SaveStruct> Deserialize(std::span<const std::uint8_t> bytes, bool withPicture,
                               std::span<const std::uint8_t>* pictureView, bool listItem) {
    // Cleared before anything can fail, so the caller is never left with a span from an earlier
    // call.
    if (pictureView) {
        *pictureView = {};
    }
    ParseLimits limits = RecordLimits();
    if (listItem) {
        // These are the members that can be objects of their own; the sizes, the flag and the
        // other numbers are values inside the root's record.
        limits.stopOnceRead = {"ID", "savePath", "textureFormat", "previewTextureData"};
    }
    Result<Document> doc = ParseStream(bytes, limits);
    if (!doc) {
        return Error{doc.error()};
    }
    // The class's name is not compared: the members Map requires decide whether this is a saved
    // puzzle.
    const auto* root = std::get_if<ClassObject>(doc->Root());
    if (!root) {
        return Error{"not a saved puzzle: the root object is not a class"};
    }
    RecordMapper mapper(*doc, *root, bytes.size(), withPicture, pictureView, listItem);
    SaveStruct record;
    if (!mapper.Map(record)) {
        return Error{mapper.error};
    }
    return record;
}

}  // namespace

Result<SaveStruct> DeserializeSaveStruct(std::span<const std::uint8_t> bytes, bool withPicture,
                                         std::span<const std::uint8_t>* pictureView) {
    return Deserialize(bytes, withPicture, pictureView, false);
}

Result<SaveStruct> DeserializeSaveStructListItem(std::span<const std::uint8_t> bytes) {
    return Deserialize(bytes, false, nullptr, true);
}

}  // namespace pm
