// Writes the decoration pictures that the program embeds into the directory given:
//   tavelo_make_decor_pictures src/decor/pictures
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "DecorArtwork.h"
#include "IndexedPng.h"
#include "platform/PngImage.h"

namespace {

// An empty byte vector counts as a failed encoding: it returns false before any file is opened, so
// an existing file is left untouched.
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    if (bytes.empty()) {
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The stream tests false when the file could not be opened or the write failed.
    return static_cast<bool>(out);
}

}  // namespace

// Exits with 2 on wrong usage, 1 when a picture cannot be made, and 0 once every file is written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_DIRECTORY\n", argv[0]);
        return 2;
    }
    const std::string directory = argv[1];
    namespace art = tavelo::artwork;
    struct Picture {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Every picture is encoded before the first file is written. The four small strips go through
    // EncodeIndexedPng4, and all the others through EncodePng.
    const Picture pictures[] = {
        {"ShadowFrame5.png", tavelo::EncodePng(art::ShadowFrame5())},
        {"ShadowFrame10.png", tavelo::EncodePng(art::ShadowFrame10())},
        {"CloseButtonStrip.png", tavelo::EncodeIndexedPng4(art::CloseButtonStrip())},
        {"MaximizeButtonStrip.png", tavelo::EncodeIndexedPng4(art::MaximizeButtonStrip())},
        {"MinimizeButtonStrip.png", tavelo::EncodeIndexedPng4(art::MinimizeButtonStrip())},
        {"MenuButtonStrip.png", tavelo::EncodeIndexedPng4(art::MenuButtonStrip())},
        // For screens of device pixel ratio 2, named as Qt names such pictures.
        {"ShadowFrame5@2x.png", tavelo::EncodePng(art::ShadowFrame5Large())},
        {"ShadowFrame10@2x.png", tavelo::EncodePng(art::ShadowFrame10Large())},
        {"CloseButtonStrip@2x.png", tavelo::EncodePng(art::CloseButtonStripLarge())},
        {"MaximizeButtonStrip@2x.png", tavelo::EncodePng(art::MaximizeButtonStripLarge())},
        {"MinimizeButtonStrip@2x.png", tavelo::EncodePng(art::MinimizeButtonStripLarge())},
        {"MenuButtonStrip@2x.png", tavelo::EncodePng(art::MenuButtonStripLarge())},
    };
    // Files are written in the array's order and the loop stops at the first failure, so files
    // written before it stay and later ones are not written.
    for (const Picture& picture : pictures) {
        // A trailing slash in the argument gives a doubled slash, which the path still resolves
        // through.
        const std::string path = directory + "/" + picture.name;
        if (!WriteFile(path, picture.bytes)) {
            std::fprintf(stderr, "cannot make %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
