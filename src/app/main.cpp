#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/options.h"
#include "app/savedata_command.h"
#include "robots/simulate.h"

int main(int argc, char** argv) {
    if (argc > 1 && std::string(argv[1]) == "simulate") return fh::RunSimulateCommand(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "savedata") return fh::RunSaveDataCommand(argc, argv);
    std::string error;
    auto options = fh::ParseOptions(std::vector<std::string>(argv + 1, argv + argc), error);
    if (!options) {
        std::fprintf(stderr, "fivehundred: %s\n", error.c_str());
        std::fprintf(
            stderr,
            "usage: fivehundred [--headless] [--automation] [--data-dir DIR] [--seed N] [--config FILE]\n"
            "                   [--device-name NAME] [--clock \"YYYY-MM-DD HH:MM:SS\"] [--offline] "
            "[--log-first-frame]\n"
            "                   [--cloud-dir DIR]\n"
            "       fivehundred simulate (--hands N | --games N) [--seed S] [--records]\n"
            "       fivehundred savedata read FILE | savedata write JSON OUT [--library NAME]\n");
        return 2;
    }
    return fh::RunGame(*options);
}
