// The directory file written on Linux: a temporary file beside the target, flushed to disk and
// renamed over it, with the target's owner and mode.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "tools/DirectoryImport.h"

namespace fs = std::filesystem;

namespace {

// Why the folder of a target cannot take the new file, with what to do instead.
std::string NotWritableMessage(const fs::path& folder, int error) {
    return folder.string() + " にファイルを書き込めません (" + std::strerror(error) +
           ")。\n"
           "インストールしたプログラムのデータを新しくするには sudo を付けて実行するか、\n"
           "プログラムのフォルダーを書き込めるところに写して、その BankData.csv を\n"
           "書き込み先に指定してください (mitsuketarou-import SOURCE FOLDER/BankData.csv)。";
}

}  // namespace

void WriteDirectoryFile(const std::string& targetPath, std::string_view bytes) {
    fs::path target = targetPath;
    std::error_code error;
    // A link is followed, so the file it names is replaced and the link stays.
    if (fs::is_symlink(target, error)) {
        target = fs::weakly_canonical(target, error);
        if (error) {
            throw ImportError(targetPath + " のリンク先が分かりません: " + error.message());
        }
    }
    if (fs::is_directory(target, error)) {
        throw ImportError(target.string() + " はフォルダーです");
    }
    fs::path folder = target.parent_path();
    if (folder.empty()) {
        folder = ".";
    }
    struct stat old {};
    const bool replacing = ::stat(target.c_str(), &old) == 0;
    // Only a file is replaced: renaming over a device, a pipe or a socket would put the
    // directory where the node was (as root, even over /dev/null).
    if (replacing && !S_ISREG(old.st_mode)) {
        throw ImportError(target.string() + " はふつうのファイルではありません");
    }

    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        const int cause = errno;
        if (cause == EACCES || cause == EPERM || cause == EROFS) {
            throw ImportError(NotWritableMessage(folder, cause));
        }
        throw ImportError(folder.string() + " に一時ファイルを作れません: " + std::strerror(cause));
    }
    const auto fail = [&](const std::string& what, int cause) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw ImportError(what + ": " + std::strerror(cause) + " (" + target.string() +
                          " はそのままです)");
    };
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            fail(temporary + " に書き込めません", errno);
        }
        done += static_cast<std::size_t>(wrote);
    }
    mode_t mode = 0;
    if (replacing) {
        mode = old.st_mode & 07777;
        // Running as root for an installed program keeps the file's owner; others cannot and
        // need not.
        if (::fchown(fd, old.st_uid, old.st_gid) != 0 && errno != EPERM) {
            fail(temporary + " の持ち主を変えられません", errno);
        }
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (::fchmod(fd, mode) != 0) {
        fail(temporary + " の許可を設定できません", errno);
    }
    if (::fsync(fd) != 0) {
        fail(temporary + " をディスクに書き出せません", errno);
    }
    if (::close(fd) != 0) {
        const int cause = errno;
        ::unlink(temporary.c_str());
        throw ImportError(temporary + " を閉じられません: " + std::strerror(cause));
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        const int cause = errno;
        ::unlink(temporary.c_str());
        throw ImportError(target.string() + " を置き換えられません: " + std::strerror(cause));
    }
    // The rename itself reaches the disk with the folder.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
}
