// Reading the records of a scene description while a tree is built. Descriptions come
// with downloaded game packages, so every field is checked as it is read: a field of the
// wrong kind, a reference outside the list or a number out of range raises the framework
// Error naming the module and the record's position. An absent field is simply absent,
// and its reader says so; the caller then keeps the engine's default. Fields are read as
// the editor writes them: null stands for "none" (the same as absent), a component field
// of the form `_Nname` is also found under the editor's own spelling `_N$name` (which is
// looked up first), and a node without `_trs` is placed from the older transform fields.
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scene/SceneDescription.h"
#include "util/Value.h"

namespace playdock {

// One description as the node objects of one tree share it: the module name (for error
// texts), the records, and the canvas and camera records, found once for all nodes
// (designInfoFound tells whether that search has run).
struct PLAYDOCK_API DescriptionInfo {
    std::string moduleName;
    SceneDescription records;
    const Value* canvasInfo = nullptr;
    std::size_t canvasKey = 0;
    const Value* cameraInfo = nullptr;
    bool designInfoFound = false;

    // The number of records.
    std::size_t size() const { return records->size(); }
    // The record at a position; the position must be below size().
    const Value& at(std::size_t position) const { return (*records)[position]; }
};

// The type tag of a record: its `__type__` text, or "" for a record without one.
PLAYDOCK_API std::string_view typeTagOf(const Value& record);

// A member of a record or of an object field; nullptr when it is absent or null.
PLAYDOCK_API const Value* presentMember(const Value& object, std::string_view key);

// Where a node record places its node: the position and the scale, each axis absent when
// the record holds none, and, for the older layout only, a clockwise rotation in degrees.
struct PLAYDOCK_API RecordTransform {
    std::optional<double> x, y;
    std::optional<double> scaleX, scaleY;
    std::optional<double> rotation;
};

// The fields of one record, read with checks.
class PLAYDOCK_API RecordReader {
public:
    // A reader for the record at a position; raises Error when the position lies outside
    // the list or the record is no object.
    RecordReader(const DescriptionInfo& info, std::size_t position);

    std::size_t position() const { return position_; }
    const Value& record() const { return *record_; }
    std::string_view typeTag() const { return typeTagOf(*record_); }

    // A field of any kind; nullptr when absent.
    const Value* field(std::string_view key) const;
    // A field that must be an object (a list); nullptr when absent.
    const Value* object(std::string_view key) const;
    const Value* list(std::string_view key) const;
    // A text, boolean or number field; nullopt when absent. Numbers must fit a float.
    std::optional<std::string> text(std::string_view key) const;
    std::optional<bool> boolean(std::string_view key) const;
    std::optional<double> number(std::string_view key) const;
    // A number member of an object field (`_contentSize`.`width`); nullopt when absent.
    std::optional<double> numberIn(const Value& object, std::string_view objectKey,
                                   std::string_view key) const;
    // The positions a list of references names (`_children`, `_components`); empty when
    // the field is absent.
    std::vector<std::size_t> references(std::string_view key) const;
    // The `__uuid__` text of an asset reference field; nullopt when the field is absent.
    std::optional<std::string> assetName(std::string_view key) const;
    // The node's placement: from `_trs` (elements 0 and 1 the position, 7 and 8 the scale;
    // raises Error for fewer than 9 numbers), or, when `_trs` is absent, from the older
    // layout (`_position`, `_scale` or `_scaleX`/`_scaleY`, `_rotationX` or `_rotation`).
    RecordTransform transform() const;

    // Raises Error naming the module, this record and what is wrong.
    [[noreturn]] void fail(const std::string& what) const;

private:
    // A field found under one of its spellings, and the spelling it was found under.
    struct Found {
        const Value* value = nullptr;
        std::string name;
    };
    // Looks a field up: `_N$name` before `_Nname`, null counted as absent.
    Found lookup(std::string_view key) const;
    // A found field that must be an object or a list; nullptr when absent.
    const Value* ofKind(std::string_view key, bool wantList) const;
    // A checked number: finite and within the range of a float.
    double checkedNumber(const Value& value, std::string_view where) const;
    // The older layout's placement, for a record without `_trs`.
    RecordTransform olderTransform() const;
    // The x and y of a `_position` or `_scale` field ({x, y} or {x, y, z}), or one number
    // for both axes.
    void readPair(std::string_view key, std::optional<double>& x, std::optional<double>& y) const;

    const DescriptionInfo& info_;
    std::size_t position_;
    const Value* record_;
};

// Raises the Error for a record position of a description.
[[noreturn]] PLAYDOCK_API void failRecord(const DescriptionInfo& info, std::size_t position,
                                          const std::string& what);

}  // namespace playdock
