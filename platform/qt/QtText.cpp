/*
 * Converts between CP932 bytes and QString by way of UTF-8 in both directions.
 */
#include "platform/qt/QtText.h"

#include "text/Cp932.h"

QString ToQString(std::string_view cp932) {
    return QString::fromStdString(Cp932ToUtf8(cp932));
}

std::string ToCp932(const QString& text) {
    return Utf8ToCp932(text.toStdString());
}

bool FitsCp932(const QString& text) {
    try {
        // Only the exception matters; the converted bytes are dropped.
        ToCp932(text);
        return true;
    } catch (const EncodingError&) {
        return false;
    }
}
