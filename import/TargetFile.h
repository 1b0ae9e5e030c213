#pragma once

// The target: the file a TARGET names, what it holds now, and writing the new one in its place.

#include <string>
#include <string_view>

/// The file a TARGET names: a link is followed (to its end, also when that file does not exist
/// yet), so the file it points to is the one read and replaced and the link stays. Throws
/// ImportError for a link that cannot be followed, and for one that is not the user's or root's
/// or that names a file that is not.
std::string ResolveTarget(const std::string& target);

/// What the file to be replaced holds now, for the comparison with the new one.
struct CurrentDirectory {
    /// The file exists.
    bool exists = false;
    /// Its bytes were read; when not, reason says why (too large, unreadable).
    bool read = false;
    /// The file's bytes.
    std::string bytes;
    /// Why an existing file was not read.
    std::string reason;
};

/// Reads the file target names now (through links), at most MaxInputBytes of it. Throws
/// ImportError when it is a folder or not a regular file, which no import may replace.
CurrentDirectory ReadCurrentDirectory(const std::string& target);

/// Throws ImportError naming the file and its first line that is not a directory record when
/// current was read and does not read as a bank directory (an empty file does): whatever a
/// TARGET names, only a directory is replaced.
void RefuseUnlessDirectory(const CurrentDirectory& current, const std::string& target);

/// Replaces target with bytes: written beside it under a temporary name, flushed to disk and
/// renamed over it only when complete, keeping the target's permissions. A link is followed as
/// ResolveTarget says. Throws ImportError and leaves the target as it was on failure.
void WriteDirectoryFile(const std::string& target, std::string_view bytes);

/// Removes the temporary file of a WriteDirectoryFile in progress, if any. Safe to call from a
/// signal handler, so that a program ended by a signal leaves nothing beside its target.
void RemovePendingWrite() noexcept;

/// Makes the signals (Linux) or console events (Windows) that end the program remove the
/// temporary file of a write in progress first.
void RemoveTemporaryFileOnSignals();
