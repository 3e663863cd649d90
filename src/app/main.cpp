/*
 * Chooses what the process does: a first argument of simulate or savedata hands over the whole
 * command line, and otherwise the options are parsed, a bad one ending with status 2 and --help or
 * --version ending before RunGame.
 */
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
        return 2;
    }
    if (options->help) {
        std::fputs(fh::UsageText(), stdout);
        return 0;
    }
    if (options->version) return fh::PrintVersion(*options);
    return fh::RunGame(*options);
}
