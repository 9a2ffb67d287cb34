// The direct wire reader. It follows the library's parse of proto3 messages: the last value
// of a singular field wins, a repeated field takes packed and unpacked values alike, a
// sub-message that occurs again is merged into the first, a field without presence that
// ends at its default (a float or double by its bits, so -0 counts as set) is absent, and
// fields that the type does not declare are skipped; a map's entries become an object keyed
// by the keys' texts, the last entry of a key winning. A varint whose tenth byte holds more
// than the last bit, a tag or a length written in more than four bytes, a tag of field
// number 0, every group and maps whose values are messages are declined.
#include "proto/internal/WireDecoder.h"

#include <array>
#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

#include "proto/internal/WireFormat.h"

namespace playdock {

namespace {

namespace pb = google::protobuf;
using wire::WireType;

// Sub-messages nested deeper than this go to the library, which bounds nesting itself.
constexpr int kMaxDirectDepth = 64;
// Tags and lengths are read in at most this many bytes (the library reads them as 32-bit
// numbers and refuses some longer forms); longer ones go to the library.
constexpr int kMaxShortVarint = 4;

// A cursor over wire bytes.
class WireCursor {
public:
    explicit WireCursor(std::string_view bytes) : at_(bytes.data()), end_(at_ + bytes.size()) {}

    bool atEnd() const { return at_ == end_; }

    // Reads a varint of at most `bytes` bytes; false when it is cut short or longer.
    bool varint(std::uint64_t& out, int bytes = 10) {
        std::uint64_t result = 0;
        for (int shift = 0; shift < 7 * bytes; shift += 7) {
            if (at_ == end_) {
                return false;
            }
            const auto byte = static_cast<std::uint8_t>(*at_++);
            if (shift == 63 && byte > 1) {
                return false;
            }
            result |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
            if (byte < 0x80) {
                out = result;
                return true;
            }
        }
        return false;
    }

    // Reads a little-endian fixed-width number of `size` bytes.
    bool fixed(std::uint64_t& out, int size) {
        if (end_ - at_ < size) {
            return false;
        }
        out = 0;
        for (int i = size - 1; i >= 0; --i) {
            out = (out << 8) | static_cast<std::uint8_t>(at_[i]);
        }
        at_ += size;
        return true;
    }

    // Reads a length-delimited run of bytes.
    bool delimited(std::string_view& out) {
        std::uint64_t length = 0;
        if (!varint(length, kMaxShortVarint) || length > static_cast<std::uint64_t>(end_ - at_)) {
            return false;
        }
        out = std::string_view(at_, static_cast<std::size_t>(length));
        at_ += length;
        return true;
    }

    // Skips one value of the wire type; false for groups and malformed values.
    bool skip(int wireType) {
        std::uint64_t ignored = 0;
        std::string_view run;
        switch (static_cast<WireType>(wireType)) {
            case WireType::Varint:
                return varint(ignored);
            case WireType::Fixed64:
                return fixed(ignored, 8);
            case WireType::LengthDelimited:
                return delimited(run);
            case WireType::Fixed32:
                return fixed(ignored, 4);
            default:
                return false;
        }
    }

private:
    const char* at_;
    const char* end_;
};

// A field of the type by number, looking first where declaration order puts it.
const pb::FieldDescriptor* fieldByNumber(const pb::Descriptor* type, std::uint32_t number) {
    if (number <= static_cast<std::uint32_t>(type->field_count())) {
        const pb::FieldDescriptor* guess = type->field(static_cast<int>(number - 1));
        if (guess->number() == static_cast<int>(number)) {
            return guess;
        }
    }
    return type->FindFieldByNumber(static_cast<int>(number));
}

// What the reader asks of a field and of a map field's key and value, taken from the
// descriptors once for a run of occurrences of the field rather than at every one.
struct FieldFacts {
    // What one field (a map's key or value among them) is.
    struct Part {
        const pb::FieldDescriptor* field = nullptr;
        WireType wireType = WireType::Varint;
        bool isString = false;

        static Part of(const pb::FieldDescriptor* part) {
            return {part, wire::wireTypeOf(part), part->type() == pb::FieldDescriptor::TYPE_STRING};
        }
    };

    Part self;
    bool isMap = false;
    bool isRepeated = false;
    bool isMessage = false;
    bool inOneof = false;
    // For a map field: its key and its value.
    Part key;
    Part value;
    bool valueIsMessage = false;

    // Takes the facts of another field.
    void learn(const pb::FieldDescriptor* field) {
        self = Part::of(field);
        isRepeated = field->is_repeated();
        isMessage = self.wireType == WireType::LengthDelimited &&
                    field->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE;
        isMap = isMessage && isRepeated && field->is_map();
        inOneof = field->real_containing_oneof() != nullptr;
        if (isMap) {
            const pb::Descriptor* entry = field->message_type();
            key = Part::of(entry->map_key());
            value = Part::of(entry->map_value());
            valueIsMessage = value.field->cpp_type() == pb::FieldDescriptor::CPPTYPE_MESSAGE;
        }
    }
};

// A scalar read off the wire, with whether it is its type's default.
struct Scalar {
    Value value;
    bool isDefault = false;
};

// A varint-encoded scalar of the field's type.
Scalar varintScalar(const pb::FieldDescriptor* field, std::uint64_t raw) {
    const auto low = static_cast<std::uint32_t>(raw);
    switch (field->type()) {
        case pb::FieldDescriptor::TYPE_INT32:
        case pb::FieldDescriptor::TYPE_ENUM:
            return {static_cast<std::int32_t>(low), low == 0};
        case pb::FieldDescriptor::TYPE_INT64:
            return {static_cast<std::int64_t>(raw), raw == 0};
        case pb::FieldDescriptor::TYPE_UINT32:
            return {low, low == 0};
        case pb::FieldDescriptor::TYPE_UINT64:
            return {raw, raw == 0};
        case pb::FieldDescriptor::TYPE_SINT32:
            return {static_cast<std::int32_t>((low >> 1) ^ (~(low & 1) + 1)), low == 0};
        case pb::FieldDescriptor::TYPE_SINT64:
            return {static_cast<std::int64_t>((raw >> 1) ^ (~(raw & 1) + 1)), raw == 0};
        default:
            return {raw != 0, raw == 0};
    }
}

// A fixed-width scalar of the field's type.
Scalar fixedScalar(const pb::FieldDescriptor* field, std::uint64_t raw) {
    const auto low = static_cast<std::uint32_t>(raw);
    switch (field->type()) {
        case pb::FieldDescriptor::TYPE_FIXED32:
            return {low, low == 0};
        case pb::FieldDescriptor::TYPE_SFIXED32:
            return {static_cast<std::int32_t>(low), low == 0};
        case pb::FieldDescriptor::TYPE_FLOAT: {
            float single = 0;
            std::memcpy(&single, &low, sizeof single);
            return {static_cast<double>(single), low == 0};
        }
        case pb::FieldDescriptor::TYPE_FIXED64:
            return {raw, raw == 0};
        case pb::FieldDescriptor::TYPE_SFIXED64:
            return {static_cast<std::int64_t>(raw), raw == 0};
        default: {
            double number = 0;
            std::memcpy(&number, &raw, sizeof number);
            return {number, raw == 0};
        }
    }
}

// Reads one numeric scalar laid out as the wire type; false when it cannot be read.
bool readNumber(WireCursor& in, const pb::FieldDescriptor* field, WireType type, Scalar& out) {
    std::uint64_t raw = 0;
    if (type == WireType::Varint) {
        if (!in.varint(raw)) {
            return false;
        }
        out = varintScalar(field, raw);
        return true;
    }
    if (!in.fixed(raw, type == WireType::Fixed32 ? 4 : 8)) {
        return false;
    }
    out = fixedScalar(field, raw);
    return true;
}

// Reads the content of a string or bytes field; strings must be valid UTF-8.
bool readText(WireCursor& in, bool isString, std::string_view& out) {
    return in.delimited(out) && (!isString || wire::isValidUtf8(out));
}

bool readText(WireCursor& in, const pb::FieldDescriptor* field, std::string_view& out) {
    return readText(in, field->type() == pb::FieldDescriptor::TYPE_STRING, out);
}

// A string or bytes field's content as a value.
Value textValue(const pb::FieldDescriptor* field, std::string_view content) {
    if (field->type() == pb::FieldDescriptor::TYPE_BYTES) {
        return Value::binary(std::vector<std::uint8_t>(content.begin(), content.end()));
    }
    return Value(std::string(content));
}

// Stores a string or bytes field's content in a value; a text reuses the value's text.
void assignText(Value& slot, const FieldFacts::Part& part, std::string_view content) {
    if (part.isString && slot.is_string()) {
        slot.get_ref<std::string&>().assign(content);
    } else {
        slot = textValue(part.field, content);
    }
}

// A list of a tracked read that is written over: the elements an earlier decode left are
// taken again in order, so their texts keep their room, and those not reached are dropped.
struct Refill {
    const pb::FieldDescriptor* field = nullptr;
    Value::array_t* list = nullptr;
    std::size_t used = 0;
};

// Where one occurrence of a message is read to. A tracked target is the first occurrence
// of its message in a decode into a reused value: it notes the fields these bytes touch and
// the members present, so that what an earlier decode left can be removed at the end, a
// list is written over from its first element and a sub-message read afresh. An untracked
// target adds to what it holds, as a message that occurs again merges.
struct Target {
    // The lists of one message that are written over; the lists beyond them are emptied.
    static constexpr std::size_t kRefills = 4;

    explicit Target(Value::object_t& members, bool isTracked = false)
        : out(members), tracked(isTracked) {}

    Value::object_t& out;
    bool tracked = false;
    std::uint64_t touched = 0;
    std::uint64_t present = 0;
    // The member of the field read last, found again without a search.
    const pb::FieldDescriptor* lastField = nullptr;
    Value* lastMember = nullptr;
    std::array<Refill, kRefills> refills{};
    std::size_t refillCount = 0;
    // One map of a tracked read written over in place: the entries before the cursor are
    // this read's, those from it on an earlier decode's, taken again by key as the entries
    // come in key order; those not reached are dropped at the end.
    const pb::FieldDescriptor* overwrittenField = nullptr;
    Value::object_t* overwritten = nullptr;
    Value::object_t::iterator cursor;

    // The bit of a field in the masks.
    static std::uint64_t bit(const pb::FieldDescriptor* field) {
        return std::uint64_t{1} << field->index();
    }
    // Notes that the bytes touch the field; true the first time in a tracked target.
    bool firstTouch(const pb::FieldDescriptor* field) {
        const bool first = tracked && (touched & bit(field)) == 0;
        touched |= bit(field);
        return first;
    }
    // Notes whether the field's member is present now.
    void setPresent(const pb::FieldDescriptor* field, bool isPresent) {
        present = isPresent ? present | bit(field) : present & ~bit(field);
    }
    // The member of the field, made when missing.
    Value& memberOf(const pb::FieldDescriptor* field) {
        if (field != lastField) {
            lastMember = &out[field->name()];
            lastField = field;
        }
        return *lastMember;
    }
    // Removes the member of the field.
    void erase(const pb::FieldDescriptor* field) {
        out.erase(field->name());
        lastField = nullptr;
    }
    // Starts writing over the field's list; false when no more lists can be.
    bool startRefill(const pb::FieldDescriptor* field, Value::array_t& list) {
        if (refillCount == kRefills) {
            return false;
        }
        refills[refillCount++] = {field, &list, 0};
        return true;
    }
    // The list of the field being written over, or nullptr.
    Refill* refillOf(const pb::FieldDescriptor* field) {
        for (std::size_t index = 0; index < refillCount; ++index) {
            if (refills[index].field == field) {
                return &refills[index];
            }
        }
        return nullptr;
    }
    // Drops the elements of the lists written over that these bytes did not reach.
    void finishRefills() {
        for (std::size_t index = 0; index < refillCount; ++index) {
            Value::array_t& list = *refills[index].list;
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(refills[index].used), list.end());
        }
    }
    // Starts writing over the field's map in place; the map is emptied instead when
    // another map is written over already.
    void startOverwrite(const pb::FieldDescriptor* field, Value::object_t& entries) {
        if (overwritten != nullptr) {
            entries.clear();
            return;
        }
        overwrittenField = field;
        overwritten = &entries;
        cursor = entries.begin();
    }
    // The member of the key in the map written over (an earlier decode's taken again, or
    // a new one, which takes the key's text); nullptr when the field's map is not written
    // over, the key left as it was.
    Value* overwriteSlot(const pb::FieldDescriptor* field, std::string_view key) {
        if (field != overwrittenField) {
            return nullptr;
        }
        Value::object_t& entries = *overwritten;
        int order = -1;
        while (cursor != entries.end() && (order = cursor->first.compare(key)) < 0) {
            cursor = entries.erase(cursor);
        }
        if (cursor != entries.end() && order == 0) {
            return &(cursor++)->second;
        }
        // A key out of order, or again, lies below the cursor's: the map puts it in its place
        // (or finds it there).
        return &entries.emplace_hint(cursor, std::string(key), Value())->second;
    }
    // Drops the entries of the map written over that these bytes did not reach.
    void finishOverwrite() {
        if (overwritten != nullptr) {
            overwritten->erase(cursor, overwritten->end());
        }
    }
};

// Messages with more fields than the masks hold are read untracked into an emptied value.
constexpr int kMaxTrackedFields = 64;

bool readMessage(const pb::Descriptor* type, std::string_view bytes, Target& to, int depth,
                 std::span<CapturedField> captured);

// Reads a sub-message into `slot`: afresh (tracked) or merging into what it holds.
bool readSubMessage(WireCursor& in, const pb::FieldDescriptor* field, Value& slot, int depth,
                    bool afresh) {
    std::string_view bytes;
    if (depth >= kMaxDirectDepth || !in.delimited(bytes)) {
        return false;
    }
    if (!slot.is_object()) {
        slot = Value::object();
    }
    const pb::Descriptor* type = field->message_type();
    auto& members = slot.get_ref<Value::object_t&>();
    if (afresh && type->field_count() > kMaxTrackedFields) {
        members.clear();
        afresh = false;
    }
    Target sub{members, afresh};
    return readMessage(type, bytes, sub, depth + 1, {});
}

// The list of a repeated field in the value, written over (or else emptied) from the first
// touch of a tracked read.
Value::array_t& listOf(Target& to, const pb::FieldDescriptor* field, bool first) {
    Value& list = to.memberOf(field);
    if (!list.is_array()) {
        list = Value::array();
    } else if (first && !to.startRefill(field, list.get_ref<Value::array_t&>())) {
        list.get_ref<Value::array_t&>().clear();
    }
    return list.get_ref<Value::array_t&>();
}

// The next element of the list of a repeated field: one that an earlier decode left, when
// the list is written over (`reused` says so), else a new one at the end.
Value& appendTo(Target& to, const pb::FieldDescriptor* field, bool first, bool* reused = nullptr) {
    Value::array_t& list = listOf(to, field, first);
    to.setPresent(field, true);
    Refill* refill = to.refillOf(field);
    const bool again = refill != nullptr && refill->used < list.size();
    if (refill != nullptr) {
        ++refill->used;
    }
    if (reused != nullptr) {
        *reused = again;
    }
    return again ? list[refill->used - 1] : list.emplace_back();
}

// Reads one occurrence of a repeated field: an element, or a packed run of numbers.
bool readRepeated(WireCursor& in, const FieldFacts& facts, WireType given, Target& to, int depth) {
    const pb::FieldDescriptor* field = facts.self.field;
    const bool first = to.firstTouch(field);
    const WireType expected = facts.self.wireType;
    if (facts.isMessage) {
        if (given != expected) {
            return false;
        }
        bool reused = false;
        Value& element = appendTo(to, field, first, &reused);
        return readSubMessage(in, field, element, depth, reused);
    }
    if (expected == WireType::LengthDelimited) {
        std::string_view content;
        if (given != expected || !readText(in, facts.self.isString, content)) {
            return false;
        }
        assignText(appendTo(to, field, first), facts.self, content);
        return true;
    }
    Scalar scalar;
    if (given == expected) {
        if (!readNumber(in, field, expected, scalar)) {
            return false;
        }
        appendTo(to, field, first) = std::move(scalar.value);
        return true;
    }
    std::string_view packed;
    if (given != WireType::LengthDelimited || !in.delimited(packed)) {
        return false;
    }
    if (first && !packed.empty()) {
        listOf(to, field, true);
    }
    WireCursor run(packed);
    while (!run.atEnd()) {
        if (!readNumber(run, field, expected, scalar)) {
            return false;
        }
        appendTo(to, field, false) = std::move(scalar.value);
    }
    return true;
}

// The member of a singular field, made when missing; nullptr (and the member removed) when a
// field without presence ends at its default.
Value* memberFor(Target& to, const pb::FieldDescriptor* field, bool isDefault) {
    if (isDefault && !field->has_presence()) {
        to.erase(field);
        to.setPresent(field, false);
        return nullptr;
    }
    to.setPresent(field, true);
    return &to.out.try_emplace(field->name()).first->second;
}

// Stores the content of a singular string or bytes field; a text reuses the member's text.
void storeText(Target& to, const FieldFacts::Part& part, std::string_view content) {
    Value* member = memberFor(to, part.field, content.empty());
    if (member == nullptr) {
        return;
    }
    assignText(*member, part, content);
}

// Reads one occurrence of a singular field.
bool readSingular(WireCursor& in, const FieldFacts& facts, WireType given, Target& to, int depth) {
    const pb::FieldDescriptor* field = facts.self.field;
    const bool first = to.firstTouch(field);
    const WireType expected = facts.self.wireType;
    if (given != expected) {
        return false;
    }
    if (facts.isMessage) {
        to.setPresent(field, true);
        return readSubMessage(in, field, to.out[field->name()], depth, first);
    }
    if (expected == WireType::LengthDelimited) {
        std::string_view content;
        if (!readText(in, facts.self.isString, content)) {
            return false;
        }
        storeText(to, facts.self, content);
        return true;
    }
    Scalar scalar;
    if (!readNumber(in, field, expected, scalar)) {
        return false;
    }
    if (Value* member = memberFor(to, field, scalar.isDefault)) {
        *member = std::move(scalar.value);
    }
    return true;
}

// One part of a map entry (its key or its value) as it is read: a string or bytes field's
// content, or a scalar; the kind's default until the entry sets it.
struct EntryPart {
    std::string_view content;
    Value scalar;

    explicit EntryPart(const FieldFacts::Part& part) {
        if (part.wireType == WireType::Varint) {
            scalar = varintScalar(part.field, 0).value;
        } else if (part.wireType != WireType::LengthDelimited) {
            scalar = fixedScalar(part.field, 0).value;
        }
    }
};

// Reads the key or the value of a map entry; false when it cannot be read.
bool readEntryPart(WireCursor& in, const FieldFacts::Part& part, WireType given, EntryPart& out) {
    const WireType expected = part.wireType;
    if (given != expected) {
        return false;
    }
    if (expected == WireType::LengthDelimited) {
        return readText(in, part.isString, out.content);
    }
    Scalar scalar;
    if (!readNumber(in, part.field, expected, scalar)) {
        return false;
    }
    out.scalar = std::move(scalar.value);
    return true;
}

// The text of a map key as the object's member name: numbers in decimal, booleans as
// "true" or "false", texts as they are (a view of the entry's bytes; other keys are
// written to `spare`).
std::string_view keyText(const FieldFacts::Part& keyField, const EntryPart& key,
                         std::string& spare) {
    if (keyField.isString) {
        return key.content;
    }
    if (key.scalar.is_boolean()) {
        spare = key.scalar.get<bool>() ? "true" : "false";
    } else {
        spare = key.scalar.is_number_unsigned() ? std::to_string(key.scalar.get<std::uint64_t>())
                                                : std::to_string(key.scalar.get<std::int64_t>());
    }
    return spare;
}

// Puts a map entry into the map's object, replacing an entry of the same key. Entries
// written in the order of their keys (as sorted maps are) go straight to the end.
void putEntry(Value::object_t& object, std::string key, Value value) {
    if (object.empty() || object.rbegin()->first < key) {
        object.emplace_hint(object.end(), std::move(key), std::move(value));
        return;
    }
    object.insert_or_assign(std::move(key), std::move(value));
}

// Reads one entry of a map field into the field's object, which a tracked read empties at
// its first touch; the last entry of a key wins, as in the library's map. Maps whose values
// are messages are declined.
bool readMapEntry(WireCursor& in, const FieldFacts& facts, WireType given, Target& to) {
    const pb::FieldDescriptor* field = facts.self.field;
    const FieldFacts::Part& keyField = facts.key;
    const FieldFacts::Part& valueField = facts.value;
    std::string_view bytes;
    if (given != WireType::LengthDelimited || facts.valueIsMessage || !in.delimited(bytes)) {
        return false;
    }
    EntryPart key(keyField);
    EntryPart value(valueField);
    WireCursor entry(bytes);
    while (!entry.atEnd()) {
        std::uint64_t tag = 0;
        if (!entry.varint(tag, kMaxShortVarint)) {
            return false;
        }
        const auto number = static_cast<std::uint32_t>(tag >> 3);
        const int wireType = wire::tagWireTypeNumber(static_cast<std::uint32_t>(tag));
        const auto part = static_cast<WireType>(wireType);
        const bool read = number == 1   ? readEntryPart(entry, keyField, part, key)
                          : number == 2 ? readEntryPart(entry, valueField, part, value)
                                        : number != 0 && entry.skip(wireType);
        if (!read) {
            return false;
        }
    }
    const bool first = to.firstTouch(field);
    Value& object = to.memberOf(field);
    if (!object.is_object()) {
        object = Value::object();
    } else if (first) {
        to.startOverwrite(field, object.get_ref<Value::object_t&>());
    }
    std::string spare;
    const std::string_view name = keyText(keyField, key, spare);
    const bool isText = valueField.wireType == WireType::LengthDelimited;
    if (Value* slot = to.overwriteSlot(field, name)) {
        if (isText) {
            assignText(*slot, valueField, value.content);
        } else {
            *slot = std::move(value.scalar);
        }
    } else {
        putEntry(object.get_ref<Value::object_t&>(), std::string(name),
                 isText ? textValue(valueField.field, value.content) : std::move(value.scalar));
    }
    to.setPresent(field, true);
    return true;
}

// Removes the members that these bytes did not leave present (what an earlier decode
// left, lists that stayed empty).
void removeLeftovers(const pb::Descriptor* type, Target& to) {
    for (auto it = to.out.begin(); it != to.out.end();) {
        const pb::FieldDescriptor* field = type->FindFieldByName(it->first);
        const bool keep = field != nullptr && (to.present & Target::bit(field)) != 0;
        it = keep ? std::next(it) : to.out.erase(it);
    }
}

// The captured entry of a field, or nullptr; only singular fields that are no message are
// taken out.
CapturedField* capturedEntry(std::span<CapturedField> captured, const pb::FieldDescriptor* field) {
    for (CapturedField& entry : captured) {
        if (entry.field == field && !field->is_repeated() &&
            field->cpp_type() != pb::FieldDescriptor::CPPTYPE_MESSAGE) {
            return &entry;
        }
    }
    return nullptr;
}

// Reads one occurrence of a captured field into its entry.
bool readCaptured(WireCursor& in, CapturedField& captured, WireType given) {
    const pb::FieldDescriptor* field = captured.field;
    const WireType expected = wire::wireTypeOf(field);
    if (given != expected) {
        return false;
    }
    if (expected == WireType::LengthDelimited) {
        std::string_view content;
        if (!readText(in, field, content)) {
            return false;
        }
        const bool set = !content.empty() || field->has_presence();
        captured.view = set ? std::optional<std::string_view>(content) : std::nullopt;
        return true;
    }
    Scalar scalar;
    if (!readNumber(in, field, expected, scalar)) {
        return false;
    }
    const bool set = !scalar.isDefault || field->has_presence();
    captured.value = set ? std::optional<Value>(std::move(scalar.value)) : std::nullopt;
    return true;
}

// Reads the fields of a message of the type from its bytes into the target.
bool readMessage(const pb::Descriptor* type, std::string_view bytes, Target& to, int depth,
                 std::span<CapturedField> captured) {
    if (type->file()->syntax() != pb::FileDescriptor::SYNTAX_PROTO3) {
        return false;
    }
    WireCursor in(bytes);
    // The facts of the field read last: a repeated field's elements and a map's entries
    // come in runs.
    FieldFacts facts;
    std::uint32_t lastNumber = 0;
    while (!in.atEnd()) {
        std::uint64_t tag = 0;
        if (!in.varint(tag, kMaxShortVarint)) {
            return false;
        }
        const auto number = static_cast<std::uint32_t>(tag >> 3);
        const int wireType = wire::tagWireTypeNumber(static_cast<std::uint32_t>(tag));
        if (number == 0) {
            return false;
        }
        if (number != lastNumber) {
            const pb::FieldDescriptor* field = fieldByNumber(type, number);
            if (field == nullptr) {
                if (!in.skip(wireType)) {
                    return false;
                }
                continue;
            }
            facts.learn(field);
            lastNumber = number;
        }
        if (facts.inOneof) {
            return false;
        }
        const pb::FieldDescriptor* field = facts.self.field;
        const auto given = static_cast<WireType>(wireType);
        CapturedField* entry = captured.empty() ? nullptr : capturedEntry(captured, field);
        const bool read = entry != nullptr   ? readCaptured(in, *entry, given)
                          : facts.isMap      ? readMapEntry(in, facts, given, to)
                          : facts.isRepeated ? readRepeated(in, facts, given, to, depth)
                                             : readSingular(in, facts, given, to, depth);
        if (!read) {
            return false;
        }
    }
    to.finishRefills();
    to.finishOverwrite();
    if (to.tracked && to.out.size() != static_cast<std::size_t>(std::popcount(to.present))) {
        removeLeftovers(type, to);
    }
    return true;
}

}  // namespace

std::optional<Value> decodeWireDirect(const pb::Descriptor* type, std::string_view bytes,
                                      std::span<CapturedField> captured) {
    if (bytes.size() > INT_MAX) {
        return std::nullopt;
    }
    Value out = Value::object();
    Target to{out.get_ref<Value::object_t&>()};
    if (!readMessage(type, bytes, to, 0, captured)) {
        return std::nullopt;
    }
    return out;
}

bool decodeWireInto(const pb::Descriptor* type, std::string_view bytes, Value& value) {
    if (bytes.size() > INT_MAX) {
        return false;
    }
    if (!value.is_object()) {
        value = Value::object();
    }
    auto& members = value.get_ref<Value::object_t&>();
    const bool tracked = type->field_count() <= kMaxTrackedFields;
    if (!tracked) {
        members.clear();
    }
    Target to{members, tracked};
    return readMessage(type, bytes, to, 0, {});
}

}  // namespace playdock
