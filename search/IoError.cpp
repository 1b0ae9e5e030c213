#include "search/IoError.h"

#include <sys/stat.h>

#include <cerrno>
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

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing file in an existing folder is "file not found"; when the folder itself is missing the
// path is at fault. A name with no folder part is in the current folder; an empty name names no
// file at all.
IoError NotFoundError(const std::string& path) {
    if (path.empty()) {
        return IoError::PathNotFound;
    }
    const auto slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string(".")
                               : slash == 0               ? std::string("/")
                                                          : path.substr(0, slash);
    return IsFolder(folder) ? IoError::FileNotFound : IoError::PathNotFound;
}

// I/O エラー (n)
std::string NumberedIoErrorMessage(int number) {
    std::string message = GetMessages().otherError;
    message.replace(message.find("%d"), 2, std::to_string(number));
    return message;
}

}  // namespace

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

// The one place where Linux errors meet the reader's failure table. Anything not listed is
// reported with its own errno as "I/O エラー (n)".
std::string SystemErrorMessage(int err, const std::string& path) {
    switch (err) {
        case ENOENT:
            return IoErrorMessage(NotFoundError(path));
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return IoErrorMessage(IoError::PathNotFound);
        case EMFILE:
        case ENFILE:
            return IoErrorMessage(IoError::TooManyOpenFiles);
        case EACCES:
        case EPERM:
        case EISDIR:
            return IoErrorMessage(IoError::AccessDenied);
        case EAGAIN:
            // Refused for now because another process holds the file (a write lease).
            return IoErrorMessage(IoError::SharingViolation);
        default:
            return NumberedIoErrorMessage(err);
    }
}
