// make-skeletons: writes the binary skeleton data and the atlas pages shipped with the
// engine's tests and DemoIP.
//   make-skeletons binary <skeleton.json> <skeleton.skel> [version] [--nonessential]
//                                                           the JSON data as binary data,
//                                                           in the layout of the version
//                                                           given instead of the data's,
//                                                           with the editor's data (4.2)
//   make-skeletons arm-page <arm.png>                       the test arm's page
//   make-skeletons character-page <character.png>           DemoIP's character page
// The shipped files come from build/default/tools/make-skeletons/make-skeletons with the
// paths under tests/data/skeleton/ and examples/DemoIP/res/character/: arm.skel from
// arm-v3.json, arm-v4.skel from arm-v4.json, and arm-v41.skel and arm-v42.skel from
// arm-v4.json with the version 4.1.24 and 4.2.43; constraints.skel from constraints-v3.json,
// constraints-v4.skel, constraints-v41.skel and constraints-v42.skel (versions 4.1.24 and
// 4.2.43) from constraints-v4.json; sequence-v41.skel from sequence-v41.json and
// sequence-v42.skel from it with the version 4.2.43; physics-v42.skel from physics-v42.json
// with --nonessential. The binary fuzz seeds are copies of them.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "BinaryWriter.h"
#include "Pages.h"
#include "engine/skeleton/SkeletonReader.h"

namespace {

// Converts a JSON skeleton file to a binary one, written as data of `version` unless that
// is empty, with the editor's data when `nonessential`; the process exit status.
int writeBinaryFile(const std::string& input, const std::string& output, const std::string& version,
                    bool nonessential) {
    std::ifstream file(input, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)),
                           std::istreambuf_iterator<char>());
    const engine::skeleton::ReadResult result = engine::skeleton::readJsonSkeleton(text);
    if (!result.model) {
        std::fprintf(stderr, "make-skeletons: %s: %s\n", input.c_str(), result.error.c_str());
        return 1;
    }
    engine::skeleton::SkeletonModel model = *result.model;
    if (!version.empty()) {
        model.version = version;
    }
    try {
        const std::vector<std::uint8_t> bytes = makeskeletons::writeBinary(model, nonessential);
        std::ofstream out(output, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make-skeletons: cannot write %s\n", output.c_str());
            return 1;
        }
    } catch (const makeskeletons::WriteError& error) {
        std::fprintf(stderr, "make-skeletons: %s: %s\n", input.c_str(), error.what());
        return 1;
    }
    return 0;
}

// Saves a page image; the process exit status.
int savePage(const engine::Image& page, const std::string& output) {
    if (!page.saveToPNG(output)) {
        std::fprintf(stderr, "make-skeletons: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "binary" && argc >= 4 && argc <= 6) {
        std::string version;
        bool nonessential = false;
        for (int i = 4; i < argc; ++i) {
            const std::string option = argv[i];
            nonessential = nonessential || option == "--nonessential";
            version = option == "--nonessential" ? version : option;
        }
        return writeBinaryFile(argv[2], argv[3], version, nonessential);
    }
    if (command == "arm-page" && argc == 3) {
        return savePage(makeskeletons::armPage(), argv[2]);
    }
    if (command == "character-page" && argc == 3) {
        return savePage(makeskeletons::characterPage(), argv[2]);
    }
    std::fprintf(stderr,
                 "usage: make-skeletons binary <skeleton.json> <skeleton.skel> [version] "
                 "[--nonessential]\n"
                 "       make-skeletons arm-page <arm.png>\n"
                 "       make-skeletons character-page <character.png>\n");
    return 2;
}
