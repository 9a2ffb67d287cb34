// The sprite-frame cache: named frames read from texture atlas property lists (the
// TexturePacker formats 0 to 3) and frames added by the program. Loading a file is all
// or nothing: a malformed list, a frame outside its texture or a missing texture adds
// no frame. A frame name that is already cached keeps its first frame.
// One instance per process, reached through getInstance().
#pragma once

#include "engine/Export.h"

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/SpriteFrame.h"

namespace engine {

class PLAYDOCK_API SpriteFrameCache {
public:
    // The process-wide instance, created at the first call.
    static SpriteFrameCache* getInstance();
    // Drops the instance and its frames (tests); the next getInstance() builds a new one.
    static void destroyInstance();

    // Adds the frames of an atlas property list. Its texture is the one its metadata
    // names ("textureFileName", else "realTextureFileName"), relative to the list's
    // folder, or the list's own name with ".png" when there is none. A file already
    // loaded is not read again. False when nothing could be added.
    bool addSpriteFramesWithFile(const std::string& plistPath);
    // Adds the frames of an atlas property list on a texture file of the caller's choice.
    bool addSpriteFramesWithFile(const std::string& plistPath, const std::string& texturePath);
    // Adds the frames of property list text on a given texture, recording them under a
    // source name (what removeSpriteFramesFromFile takes).
    bool addSpriteFramesWithData(std::string_view plistText,
                                 const std::shared_ptr<Texture2D>& texture,
                                 const std::string& sourceName);
    // True when the file's frames have been added and not removed since.
    bool isSpriteFramesWithFileLoaded(const std::string& plistPath) const;

    // Caches a frame under a name, replacing any frame there.
    void addSpriteFrame(const std::shared_ptr<SpriteFrame>& frame, const std::string& name);
    // The frame of a name, or nullptr.
    std::shared_ptr<SpriteFrame> getSpriteFrameByName(const std::string& name) const;
    std::size_t getSpriteFrameCount() const { return frames_.size(); }

    // Forgets one frame.
    void removeSpriteFrameByName(const std::string& name);
    // Forgets the frames a file added.
    void removeSpriteFramesFromFile(const std::string& plistPath);
    // Forgets every frame.
    void removeSpriteFrames();
    // Forgets the frames nothing outside the cache holds.
    void removeUnusedSpriteFrames();

    // One frame as an atlas list describes it (defined with the reader).
    struct FrameRecord;

private:
    SpriteFrameCache() = default;

    // Reads a list file and adds its frames on its own texture or the given one.
    bool addFramesFromFile(const std::string& plistPath, const std::string* texturePath);
    // Adds checked frame records on a texture, recording them under a source name.
    bool addFrames(const std::vector<FrameRecord>& records,
                   const std::shared_ptr<Texture2D>& texture, const std::string& sourceName);
    // Drops removed frame names from the per-file records.
    void forgetNames(const std::vector<std::string>& names);

    std::unordered_map<std::string, std::shared_ptr<SpriteFrame>> frames_;
    // The frame names each loaded file (or data source) added.
    std::map<std::string, std::vector<std::string>> sources_;
};

}  // namespace engine
