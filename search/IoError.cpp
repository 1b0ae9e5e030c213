#include "search/IoError.h"

#include <string_view>

#include "text/Cp932.h"

namespace {

// The reader's messages, written as users read them and turned into CP932 once, at first use.
struct Messages {
    std::string fileNotFound = Utf8ToCp932("ファイルが見つかりません");
    std::string pathNotFound = Utf8ToCp932("不正なファイル名です");
    std::string tooManyOpenFiles = Utf8ToCp932("オープンしたファイルが多すぎます");
    std::string accessDenied = Utf8ToCp932("ファイルへのアクセスが拒否されました");
    // "%d" stands for the error number; '%' is never the trail byte of a double-byte character,
    // so the CP932 text can be searched for it.
    std::string otherError = Utf8ToCp932("I/O エラー (%d)");
};

const Messages& GetMessages() {
    static const Messages messages;
    return messages;
}

}  // namespace

std::string NumberedIoErrorMessage(int number) {
    std::string message = GetMessages().otherError;
    message.replace(message.find("%d"), 2, std::to_string(number));
    return message;
}

std::string IoErrorMessage(IoError error) {
    const Messages& messages = GetMessages();
    switch (error) {
        case IoError::FileNotFound:
            return messages.fileNotFound;
        case IoError::PathNotFound:
            return messages.pathNotFound;
        case IoError::TooManyOpenFiles:
            return messages.tooManyOpenFiles;
        case IoError::AccessDenied:
            return messages.accessDenied;
        case IoError::SharingViolation:
            return NumberedIoErrorMessage(static_cast<int>(error));
    }
    return {};
}
