/*
 * Walks a CP932 message from the front to find where its last character starts, and lets that byte
 * decide whether a full stop follows.
 */
#include "text/ReportText.h"

#include "text/Cp932.h"

std::string WithFullStop(std::string_view cp932Message) {
    std::string message(cp932Message);
    std::size_t last = 0;
    for (std::size_t i = 0; i < message.size();) {
        last = i;
        const bool pair =
            IsCp932LeadByte(static_cast<unsigned char>(message[i])) && i + 1 < message.size();
        i += pair ? 2 : 1;
    }
    // "!" (0x21) and "." get no stop; "?" (0x3F) does.
    if (!message.empty() && static_cast<unsigned char>(message[last]) > '.') {
        message += '.';
    }
    return message;
}
