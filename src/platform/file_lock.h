#pragma once

#include <QString>

#include <chrono>
#include <memory>

class QFileDevice;

namespace tw::platform {

// An exclusive lock on a file shared by processes, held while the object lives. Processes on
// other computers that reach the file over a share are kept out too where the file system
// carries the lock.
class FileLock {
public:
    virtual ~FileLock() = default;
};

struct FileLockResult {
    // Held when granted; absent otherwise.
    std::unique_ptr<FileLock> lock;
    // True when another holder kept it for the whole wait; false when granted, or when the
    // lock file could not be made at all (a folder without the right to write), which no
    // other process can then hold either.
    bool busy = false;
};

// Takes the lock of the file at `path` (created when missing, never removed), waiting up to
// `timeout` for another holder to let it go. Windows: LockFileEx. Elsewhere: flock.
FileLockResult lock_file(const QString& path, std::chrono::milliseconds timeout);

// Writes the file's buffers through to the disk; false when the system refuses.
bool flush_to_disk(QFileDevice& file);

// Renames `from` to `to`, replacing `to` when it exists, in one step that a reader or a kill
// never sees half done (rename on POSIX systems, MoveFileEx with write-through on Windows).
// Empty when done, else why not.
QString replace_file(const QString& from, const QString& to);

// Makes a rename or removal in `folder` durable where the system needs a separate step for
// that; true where it needs none.
bool flush_folder_to_disk(const QString& folder);

} // namespace tw::platform
