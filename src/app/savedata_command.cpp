/*
 * Converts a save stream to JSON on standard output, or JSON back to a stream in a file.
 * RunSaveDataCommand checks the shape of the command line first, then Read or Write does the work
 * and stops at the first step that fails. Each failure prints one reason and returns its exit
 * status up through the callers, so nothing here throws on purpose or exits by itself.
 */
#include "app/savedata_command.h"

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/json_record.h"
#include "platform/settings.h"
#include "services/save_data.h"

namespace fh {

namespace {
int Usage(const std::string& problem) {
    std::fprintf(stderr, "fivehundred savedata: %s\n", problem.c_str());
    std::fprintf(stderr,
                 "usage: fivehundred savedata read FILE\n"
                 "       fivehundred savedata write JSON OUT [--library NAME]\n");
    return 2;
}

int Fail(const std::string& reason) {
    std::fprintf(stderr, "fivehundred savedata: %s\n", reason.c_str());
    return 1;
}

// No more than the reader would take, read without allocating for a larger file first.
std::optional<std::string> ReadBounded(const std::string& path, std::size_t limit, std::string& error) {
    std::error_code ec;
    // The error_code form does not throw. On failure the returned size is the largest possible
    // value, so ec has to be tested before size is compared with the limit.
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || !FileExists(path)) {
        error = path + " cannot be read";
        return std::nullopt;
    }
    if (size > limit) {
        error = path + " is " + std::to_string(size) + " bytes, more than " + std::to_string(limit);
        return std::nullopt;
    }
    auto bytes = ReadFile(path);
    // The file can still fail to open after its size was read; error is set here too, so an empty
    // result comes with a reason.
    if (!bytes) error = path + " cannot be read";
    return bytes;
}

int Read(const std::string& path) {
    std::string error;
    auto bytes = ReadBounded(path, nrbf_limits::kStreamBytes, error);
    if (!bytes) return Fail(error);
    auto data = ReadSaveData(*bytes, error);
    if (!data) return Fail(path + ": " + error);
    std::cout << SaveDataToJson(*data).dump(2) << std::endl;
    return 0;
}

int Write(const std::string& source, const std::string& out, const std::string& library) {
    std::string error, text;
    // Only the very first character decides. Text with a space before the brace is taken as a file
    // name, and a file whose name starts with a brace has to be given as ./ and the name.
    if (!source.empty() && source.front() == '{') {
        text = source;  // the record itself on the command line
    } else {
        auto file = ReadBounded(source, 1024 * 1024, error);
        if (!file) return Fail(error);
        text = std::move(*file);
    }
    const nlohmann::json json = ParseOutsideJson(text);
    if (json.is_discarded()) return Fail(source + " is not JSON");
    auto data = SaveDataFromJson(json, error);
    if (!data) return Fail(error);
    // Reached only after the record has been parsed and converted, so bad input leaves an existing
    // output file untouched.
    if (!WriteFileAtomic(out, WriteSaveData(*data, library))) return Fail(out + " cannot be written");
    return 0;
}
}  // namespace

int RunSaveDataCommand(int argc, char** argv) {
    // Skips the program name and the word savedata. main calls this only with at least two
    // arguments, so the range is valid, though it may be empty.
    std::vector<std::string> args(argv + 2, argv + argc);
    if (args.empty()) return Usage("read or write?");
    if (args[0] == "read") {
        if (args.size() != 2) return Usage("read takes one file");
        if (args[1].empty()) return Usage("the file name is empty");
        return Read(args[1]);
    }
    if (args[0] == "write") {
        std::vector<std::string> plain;
        // The library the game itself names, unless told otherwise.
        std::string library = Settings::Load(Settings::ShippedDefaultsPath())
                                  .GetString("nrbf_library_name", kDefaultSaveLibrary);
        // Starts after the word write. The option may stand anywhere: "a.json --library L out"
        // leaves a.json and out in plain, in that order.
        for (std::size_t i = 1; i < args.size(); ++i) {
            if (args[i] == "--library") {
                if (i + 1 >= args.size() || args[i + 1].empty() || args[i + 1].starts_with("--"))
                    return Usage("--library needs a name");
                library = args[++i];
            } else if (args[i].starts_with("--")) {
                return Usage("unknown option " + args[i]);
            } else {
                plain.push_back(args[i]);
            }
        }
        if (plain.size() != 2) return Usage("write takes the JSON and the file to write");
        if (plain[0].empty() || plain[1].empty()) return Usage("an empty argument");
        // Tested after the loop so that a name taken from the settings is held to the same limit
        // as one from the command line.
        if (library.size() > nrbf_limits::kStringBytes) return Usage("the library name is too long");
        return Write(plain[0], plain[1], library);
    }
    return Usage("unknown command " + args[0]);
}

}  // namespace fh
