#include "IoError.h"

#include <sys/stat.h>

#include <cerrno>

namespace {

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// A missing file in an existing folder is "file not found"; when the folder itself is missing the
// path is at fault.
IoError NotFoundError(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) {
        return IoError::PathNotFound;
    }
    const std::string folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    return IsFolder(folder) ? IoError::FileNotFound : IoError::PathNotFound;
}

// I/O エラー (n)
std::string NumberedIoErrorMessage(int number) {
    return "I/O \x83\x47\x83\x89\x81\x5B (" + std::to_string(number) + ")";
}

}  // namespace

std::string IoErrorMessage(IoError error) {
    switch (error) {
        case IoError::FileNotFound:
            // ファイルが見つかりません
            return "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xAA\x8C\xA9\x82\xC2\x82\xA9\x82\xE8\x82"
                   "\xDC"
                   "\x82\xB9\x82\xF1";
        case IoError::PathNotFound:
            // 不正なファイル名です
            return "\x95\x73\x90\xB3\x82\xC8\x83\x74\x83\x40\x83\x43\x83\x8B\x96\xBC\x82\xC5\x82"
                   "\xB7";
        case IoError::TooManyOpenFiles:
            // オープンしたファイルが多すぎます
            return "\x83\x49\x81\x5B\x83\x76\x83\x93\x82\xB5\x82\xBD\x83\x74\x83\x40\x83\x43\x83"
                   "\x8B"
                   "\x82\xAA\x91\xBD\x82\xB7\x82\xAC\x82\xDC\x82\xB7";
        case IoError::AccessDenied:
            // ファイルへのアクセスが拒否されました
            return "\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xD6\x82\xCC\x83\x41\x83\x4E\x83\x5A\x83"
                   "\x58"
                   "\x82\xAA\x8B\x91\x94\xDB\x82\xB3\x82\xEA\x82\xDC\x82\xB5\x82\xBD";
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
