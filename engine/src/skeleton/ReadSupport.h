// What the skeleton readers share: the error they raise on bad data, curve and rotation
// conversions into the model's form, draw orders from slot offsets, linked meshes, and the checks
// and derived values that complete a model whichever format it came from.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "engine/skeleton/SkeletonModel.h"

namespace engine::skeleton::detail {

// Bad skeleton data; the message says what is wrong and where.
class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Throws a FormatError with the message.
[[noreturn]] void fail(const std::string& message);

// A quoted name for messages.
std::string inQuotes(const std::string& name);

// A name given with the editor's folders ("folder/name"): the part after the last slash.
std::string withoutFolder(const std::string& name);

// A Bézier curve whose control points are given as shares of the time and of the value
// change between two keys (editor version 3 data); y stays a share until
// resolveShareCurves() turns it into values.
Curve shareBezier(float x1, float y1, float x2, float y2);
// A Bézier curve whose control points are given in (time, value) (editor version 4 data).
Curve absoluteBezier(float x1, float y1, float x2, float y2, float time0, float time1);

// Makes the y of share curves into values between each key's value and the next's.
void resolveShareCurves(ValueTimeline& timeline);
// Makes every step between rotation keys the short way round, as older editors mean it.
void unwrapRotations(ValueTimeline& timeline);

// The draw order (slot indices from back to front) that moves the named slots by their
// offsets; offsets are (slot index, offset) pairs in any order.
std::vector<int> drawOrderFromOffsets(int slotCount, std::vector<std::pair<int, int>> offsets);

// Gives the linked mesh at an attachment index the shape of its parent: the named mesh of
// the slot in the skin (or the default skin), and the parent's deform keys when it
// inherits them. False, and the mesh unchanged, when there is no such mesh other than
// the linked one itself.
bool shareParentMesh(SkeletonModel& model, int skin, int slot, int attachment,
                     const std::string& parent, bool inheritsDeform);

// Checks the references inside a finished model and computes the animations' durations;
// throws a FormatError on the first fault.
void completeModel(SkeletonModel& model);

}  // namespace engine::skeleton::detail
