#pragma once

#include <string>

#include "search/SampleStamp.h"

// The shipped sample BankData.csv, known by its stamp: the window's closing notice and the search
// tool's --version both ask here, so the program knows the sample one way everywhere.

/// Whether a packed last-write time (as FileAge gives it; -1 for no file) is the shipped
/// sample's stamp, SampleDataStamp.
bool IsSampleDataStamp(int packedTime);

/// Whether a file's local last-write time is the shipped sample's stamp.
bool IsSampleDataTime(const LocalDateTime& written);

/// Where the shipped sample's data comes from, as a user reads it (UTF-8):
/// "zengin-code VERSION (YYYY-MM-DD のデータ)".
std::string SampleDataOrigin();
