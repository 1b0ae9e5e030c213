#pragma once

#include <sys/stat.h>

/// A read lease on an open data file for the time of one read: while it is held, another
/// process's open for writing waits until it is released, so a search never reads a file that is
/// being written. The lease-break signal is kept from the program while any lease is held. Where
/// the system grants no lease, the file's size and last-write time at the start let the end of the
/// read tell whether someone wrote to it meanwhile.
class ReadLease {
public:
    /// Takes a read lease on fd (opened read-only). Throws SearchError "I/O エラー (32)" when
    /// another process has the file open for writing. When the system refuses a lease for any
    /// other reason (a file the user does not own, a file system without leases), no lease is
    /// held and the read goes on.
    explicit ReadLease(int fd);
    /// Releases the lease, if one is held.
    ~ReadLease();
    ReadLease(const ReadLease&) = delete;
    ReadLease& operator=(const ReadLease&) = delete;

    /// Throws SearchError "I/O エラー (32)" when the file's size or last-write time are no longer
    /// those it had when the lease was taken: it was written to during the read.
    void CheckUnchanged() const;

private:
    void Release() noexcept;

    int m_fd;
    bool m_held = false;
    struct stat m_start {};
};
