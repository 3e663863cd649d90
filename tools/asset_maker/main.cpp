// asset_maker: draws the game's pictures, sounds and roster file into assets/.
//   asset_maker ASSETS_DIR [--preview DIR]
// Everything is drawn in code from fixed seeds, so running it again gives the same bytes.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <filesystem>
#include <iostream>
#include <string>

#include "assets.h"

namespace assets {

bool Save(const Canvas& canvas, const std::string& path, Packing packing) {
    // Written beside the target and renamed over it, so a stopped run never leaves half a file.
    const std::string temp = path + ".tmp";
    if (!SavePng(canvas, temp, packing)) {
        std::cerr << "asset_maker: could not write " << path << "\n";
        return false;
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) std::cerr << "asset_maker: could not write " << path << ": " << error.message() << "\n";
    return !error;
}

}  // namespace assets

int main(int argc, char** argv) {
    std::string root, preview;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--preview" && i + 1 < argc)
            preview = argv[++i];
        else if (root.empty() && arg.rfind("--", 0) != 0)
            root = arg;
        else {
            std::cerr << "usage: asset_maker ASSETS_DIR [--preview DIR]\n";
            return 2;
        }
    }
    if (root.empty()) {
        std::cerr << "usage: asset_maker ASSETS_DIR [--preview DIR]\n";
        return 2;
    }
    if (TTF_Init() != 0) {
        std::cerr << "asset_maker: SDL_ttf would not start: " << SDL_GetError() << "\n";
        return 1;
    }
    bool ok = true;
    {
        assets::Fonts fonts("/usr/share/fonts/truetype/dejavu");
        std::string missing;
        if (!fonts.Check(missing)) {
            std::cerr << "asset_maker: font missing: " << missing << "\n";
            ok = false;
        } else {
            ok &= assets::WriteCards(fonts, root);
            ok &= assets::WriteRoster(root);
            ok &= assets::WriteAvatars(root);
            ok &= assets::WritePictures(fonts, root);
            ok &= assets::WriteSounds(root);
            if (!preview.empty()) ok &= assets::WritePreviews(fonts, preview);
        }
    }
    TTF_Quit();
    return ok ? 0 : 1;
}
