#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace fh {

// The folder the game keeps its own files in (the store, pictures, hands.jsonl).
// $XDG_DATA_HOME/fivehundred when that is an absolute path, else ~/.local/share/fivehundred.
std::string DefaultDataFolder();
// The same rule on given values (null or empty means unset), so it can be tested without the environment.
std::string DefaultDataFolder(const char* xdgDataHome, const char* home);

// The folder in use: DefaultDataFolder() until SetDataFolder() (--data-dir) replaces it.
const std::string& DataFolder();
void SetDataFolder(const std::string& folder);
// A file in the data folder; a leading '/' on the name is accepted ("/profilepic.png").
std::string DataPath(std::string_view name);

// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateDirectories(const std::string& folder);
// True for an existing regular file.
bool FileExists(const std::string& path);
// The whole file, or nullopt when it is missing or unreadable.
std::optional<std::string> ReadFile(const std::string& path);
// Writes to a temporary file in the same folder, syncs it and renames it over `path`, so a reader
// sees the old bytes or the new ones, never a part. Creates missing parent folders.
bool WriteFileAtomic(const std::string& path, std::string_view bytes);
// Appends to a log-like file (hands.jsonl), creating it and its folder when missing.
bool AppendFile(const std::string& path, std::string_view bytes);
// Removes a file; true when it is gone afterwards.
bool RemoveFile(const std::string& path);

}  // namespace fh
