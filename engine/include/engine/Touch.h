// One finger on the screen: its id and its locations in scene space (y up), where it
// started, where it was at the previous event and where it is now.
#pragma once

#include "engine/Export.h"

#include "engine/Geometry.h"

namespace engine {

class PLAYDOCK_API Touch {
public:
    Touch(int id, const Vec2& location)
        : id_(id), start_(location), previous_(location), location_(location) {}

    int getId() const { return id_; }
    const Vec2& getLocation() const { return location_; }
    const Vec2& getPreviousLocation() const { return previous_; }
    const Vec2& getStartLocation() const { return start_; }
    // The move since the previous event.
    Vec2 getDelta() const { return location_ - previous_; }

    // Records a new location; the current one becomes the previous one.
    void moveTo(const Vec2& location) {
        previous_ = location_;
        location_ = location;
    }

private:
    int id_;
    Vec2 start_;
    Vec2 previous_;
    Vec2 location_;
};

}  // namespace engine
