#pragma once

#include <string>
#include <string_view>

/// utf8 made safe to write to a terminal: every control character (C0, DEL and, in their UTF-8
/// form, C1) becomes U+FFFD, so that text from a file or a command line can never drive the
/// terminal. Line feeds are kept when keepLineFeeds is set.
std::string TerminalText(std::string_view utf8, bool keepLineFeeds);
