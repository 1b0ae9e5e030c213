#pragma once

#include <QString>

#include <string>
#include <string_view>

/// CP932 bytes as text for the screen; undecodable bytes show as U+FFFD.
QString ToQString(std::string_view cp932);

/// Screen text as CP932 bytes. Throws EncodingError for a character CP932 cannot hold.
std::string ToCp932(const QString& text);

/// Whether every character of text can be written in CP932.
bool FitsCp932(const QString& text);
