// Checked reading of description records.
#include "scene/DescriptionReader.h"

#include <cfloat>
#include <cmath>

#include "base/Error.h"

namespace playdock {

namespace {

// The number of `_trs` numbers a node needs: position 0 and 1, scale 7 and 8.
constexpr std::size_t kTransformLength = 9;
// The prefix of component fields that the editor also writes as "_N$".
constexpr std::string_view kEditorPrefix = "_N";

// The kind of a value, for error texts.
std::string kindOf(const Value& value) {
    return value.type_name();
}

}  // namespace

// The returned view points into the record's own text, which get_ref reaches without a copy, so it
// is valid only while the record lives and stays unchanged. A tag that is not a text gives "" just
// like a missing one; no error is raised here.
std::string_view typeTagOf(const Value& record) {
    const Value* tag = member(record, "__type__");
    return tag != nullptr && tag->is_string() ? std::string_view(tag->get_ref<const std::string&>())
                                              : std::string_view();
}

const Value* presentMember(const Value& object, std::string_view key) {
    const Value* value = member(object, key);
    return value != nullptr && !value->is_null() ? value : nullptr;
}

// Every Error about a record goes through here, so the texts share one form: for module "main" and
// position 3 they start with "scene description 'main', record 3: ".
void failRecord(const DescriptionInfo& info, std::size_t position, const std::string& what) {
    throw Error("scene description '" + info.moduleName + "', record " + std::to_string(position) +
                ": " + what);
}

// The reader keeps a reference to info and a pointer into its records, so it must not outlive
// them.
RecordReader::RecordReader(const DescriptionInfo& info, std::size_t position)
    : info_(info), position_(position), record_(nullptr) {
    // This test has to come before info.at(), which indexes without a check. With 5 records,
    // position 4 passes and 5 raises Error.
    if (position >= info.size()) {
        failRecord(info, position,
                   "no such record (the description holds " + std::to_string(info.size()) + ")");
    }
    record_ = &info.at(position);
    // All later lookups rely on the record being an object. fail() can already be used here
    // because it needs only info_ and position_, both set by now.
    if (!record_->is_object()) {
        fail("the record is " + kindOf(*record_) + ", not an object");
    }
}

void RecordReader::fail(const std::string& what) const {
    failRecord(info_, position_, what);
}

// Asked for "_Nfile", this tries "_N$file" first and falls back to "_Nfile" when that is absent or
// null. A key already written with "$", or "_N" alone, is looked up as it stands. The name
// returned is the spelling that was found, so error texts show what the record really contains;
// when nothing is found it is the key asked for.
RecordReader::Found RecordReader::lookup(std::string_view key) const {
    if (key.size() > kEditorPrefix.size() && key.substr(0, kEditorPrefix.size()) == kEditorPrefix &&
        key[kEditorPrefix.size()] != '$') {
        std::string editorName = std::string(kEditorPrefix) + "$";
        editorName += key.substr(kEditorPrefix.size());
        if (const Value* value = presentMember(*record_, editorName)) {
            return {value, std::move(editorName)};
        }
    }
    return {presentMember(*record_, key), std::string(key)};
}

const Value* RecordReader::field(std::string_view key) const {
    return lookup(key).value;
}

// Absence is not an error: nullptr passes through, and only a present value of the wrong kind
// raises Error.
const Value* RecordReader::ofKind(std::string_view key, bool wantList) const {
    const Found found = lookup(key);
    if (found.value != nullptr &&
        (wantList ? !found.value->is_array() : !found.value->is_object())) {
        fail("field " + found.name + " is " + kindOf(*found.value) +
             (wantList ? ", not a list" : ", not an object"));
    }
    return found.value;
}

const Value* RecordReader::object(std::string_view key) const {
    return ofKind(key, false);
}

const Value* RecordReader::list(std::string_view key) const {
    return ofKind(key, true);
}

// An empty text is present and comes back as "", distinct from nullopt for an absent or null
// field.
std::optional<std::string> RecordReader::text(std::string_view key) const {
    const Found found = lookup(key);
    if (found.value == nullptr) {
        return std::nullopt;
    }
    if (!found.value->is_string()) {
        fail("field " + found.name + " is " + kindOf(*found.value) + ", not a text");
    }
    return found.value->get<std::string>();
}

// Test the optional itself before its value: a stored false and an absent field are different
// answers. Numbers such as 0 or 1 are refused, not converted.
std::optional<bool> RecordReader::boolean(std::string_view key) const {
    const Found found = lookup(key);
    if (found.value == nullptr) {
        return std::nullopt;
    }
    if (!found.value->is_boolean()) {
        fail("field " + found.name + " is " + kindOf(*found.value) + ", not a boolean");
    }
    return found.value->get<bool>();
}

double RecordReader::checkedNumber(const Value& value, std::string_view where) const {
    if (!value.is_number()) {
        fail("field " + std::string(where) + " is " + kindOf(value) + ", not a number");
    }
    const double number = value.get<double>();
    // The comparison is negated so that NaN fails as well, since any comparison with NaN is false;
    // writing it as number > FLT_MAX would let NaN through. A value such as 1e39 fits a double but
    // is refused, being above the float limit of about 3.4e38.
    if (!(std::fabs(number) <= FLT_MAX)) {
        fail("field " + std::string(where) + " holds a number out of range");
    }
    return number;
}

std::optional<double> RecordReader::number(std::string_view key) const {
    const Found found = lookup(key);
    if (found.value == nullptr) {
        return std::nullopt;
    }
    return checkedNumber(*found.value, found.name);
}

// objectKey serves only the error text, giving for example "_contentSize.width". The member is
// looked up directly in the object, without the "_N$" spelling.
std::optional<double> RecordReader::numberIn(const Value& object, std::string_view objectKey,
                                             std::string_view key) const {
    const Value* value = presentMember(object, key);
    if (value == nullptr) {
        return std::nullopt;
    }
    return checkedNumber(*value, std::string(objectKey) + "." + std::string(key));
}

// Positions keep the order of the list, and repeated ones are kept too, so a caller that needs
// distinct records must check for that itself. The first bad entry raises Error and no partial
// list is returned.
std::vector<std::size_t> RecordReader::references(std::string_view key) const {
    std::vector<std::size_t> positions;
    const Value* entries = list(key);
    if (entries == nullptr) {
        return positions;
    }
    positions.reserve(entries->size());
    for (const Value& entry : *entries) {
        const Value* id = presentMember(entry, "__id__");
        if (id == nullptr || !id->is_number_integer()) {
            fail("field " + std::string(key) + " holds an entry that is no reference");
        }
        // Signed and unsigned integers are compared separately because a negative one read as
        // unsigned would wrap to a huge number. With 5 records, 4 passes, while 5 and -1 both
        // raise Error.
        if (id->is_number_unsigned()
                ? id->get<std::uint64_t>() >= info_.size()
                : id->get<std::int64_t>() < 0 ||
                      id->get<std::int64_t>() >= static_cast<std::int64_t>(info_.size())) {
            fail("field " + std::string(key) + " refers to record " + id->dump() +
                 ", outside the list of " + std::to_string(info_.size()));
        }
        positions.push_back(id->get<std::size_t>());
    }
    return positions;
}

// Both a missing field and an object whose "__uuid__" is absent or null mean "no asset". The
// lookup is done here instead of through object() because the error about "__uuid__" also needs
// the spelling found.
std::optional<std::string> RecordReader::assetName(std::string_view key) const {
    const Found found = lookup(key);
    if (found.value == nullptr) {
        return std::nullopt;
    }
    if (!found.value->is_object()) {
        fail("field " + found.name + " is " + kindOf(*found.value) + ", not an object");
    }
    const Value* uuid = presentMember(*found.value, "__uuid__");
    if (uuid == nullptr) {
        return std::nullopt;
    }
    if (!uuid->is_string()) {
        fail("field " + found.name + ".__uuid__ is " + kindOf(*uuid) + ", not a text");
    }
    return uuid->get<std::string>();
}

// A "_trs" that is present but malformed raises Error; it does not fall back to the older fields,
// which count only when "_trs" is absent or null.
RecordTransform RecordReader::transform() const {
    const Value* trs = object("_trs");
    if (trs == nullptr) {
        return olderTransform();
    }
    const Value* array = presentMember(*trs, "array");
    if (array == nullptr || !array->is_array() || array->size() < kTransformLength) {
        fail("field _trs.array needs a list of at least 9 numbers");
    }
    // The index is not checked here, so it must stay below kTransformLength, which the size test
    // above guarantees. Only the elements asked for are checked as numbers; elements 2 to 6 are
    // never read, and rotation stays unset.
    const auto element = [&](std::size_t index) {
        return checkedNumber((*array)[index], "_trs.array");
    };
    RecordTransform transform;
    transform.x = element(0);
    transform.y = element(1);
    transform.scaleX = element(7);
    transform.scaleY = element(8);
    return transform;
}

RecordTransform RecordReader::olderTransform() const {
    RecordTransform transform;
    readPair("_position", transform.x, transform.y);
    readPair("_scale", transform.scaleX, transform.scaleY);
    // The single-axis fields are read after "_scale" so that they win over it: "_scale" {x: 2, y:
    // 2} with "_scaleX" 3 gives 3 and 2.
    if (const std::optional<double> scaleX = number("_scaleX")) {
        transform.scaleX = scaleX;
    }
    if (const std::optional<double> scaleY = number("_scaleY")) {
        transform.scaleY = scaleY;
    }
    transform.rotation = number("_rotationX");
    // This tests presence, not value, so a "_rotationX" of 0 still keeps "_rotation" from being
    // read.
    if (!transform.rotation) {
        transform.rotation = number("_rotation");
    }
    return transform;
}

void RecordReader::readPair(std::string_view key, std::optional<double>& x,
                            std::optional<double>& y) const {
    // An absent field leaves x and y as the caller set them.
    const Value* value = field(key);
    if (value == nullptr) {
        return;
    }
    // A plain number fills both axes, so "_scale" 0.5 gives 0.5 and 0.5. An object sets each axis
    // on its own, and a missing member leaves that axis empty.
    if (value->is_number()) {
        x = y = checkedNumber(*value, key);
        return;
    }
    if (!value->is_object()) {
        fail("field " + std::string(key) + " is " + kindOf(*value) + ", not an object");
    }
    x = numberIn(*value, key, "x");
    y = numberIn(*value, key, "y");
}

}  // namespace playdock
