#pragma once

#include <filesystem>
#include <fstream>
#include <string_view>

#include "search/DataFile.h"

// The window reads BankData.csv beside the running program, so its fixture goes beside the test
// program.

/// Writes bytes as the BankData.csv the window reads.
inline void WriteBytes(std::string_view bytes) {
    std::ofstream out(DataFilePath(), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

/// Removes the BankData.csv the window reads, a file or a folder of that name.
inline void RemoveData() {
    std::error_code ignored;
    std::filesystem::remove_all(DataFilePath(), ignored);
}
