#include <filesystem>
#include <fstream>
#include <iostream>

#include "assets.h"

namespace assets {

std::vector<Robot> Roster() {
    // Chips from 20,000 to 50 million on a rough log scale, mixed through the file so that the
    // first half (girls' names) and the second half (boys' names) both hold rich and poor robots.
    // Six robots hold more than 5,000,000, so the largest private bet (1,000,000) can be seated.
    return {
        {1, 20000},    {2, 100000},   {3, 500000},   {4, 2800000},   {5, 30000000}, {6, 65000},
        {7, 320000},   {8, 1700000},  {9, 12000000}, {10, 40000},    {11, 200000},  {12, 1000000},
        {13, 6000000}, {14, 25000},   {15, 125000},  {16, 650000},   {17, 3500000}, {18, 50000000},
        {19, 80000},   {20, 400000},  {21, 2200000}, {22, 18000000}, {23, 50000},   {24, 250000},
        {25, 1300000}, {26, 8500000}, {27, 32000},   {28, 160000},   {29, 800000},  {30, 4500000},
    };
}

bool WriteRoster(const std::string& root) {
    std::string json = "[\n";
    const std::vector<Robot> robots = Roster();
    for (std::size_t i = 0; i < robots.size(); ++i) {
        json += "  {\"id\": " + std::to_string(robots[i].id) +
                ", \"chip\": " + std::to_string(robots[i].chip) + "}";
        json += i + 1 < robots.size() ? ",\n" : "\n";
    }
    json += "]\n";
    const std::string path = root + "/roster.json", temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << json;
        if (!out) {
            std::cerr << "asset_maker: could not write " << temp << "\n";
            return false;
        }
    }
    std::error_code error;
    std::filesystem::rename(temp, path, error);
    if (error) std::cerr << "asset_maker: could not write " << path << ": " << error.message() << "\n";
    return !error;
}

}  // namespace assets
