#pragma once
// The host file calls the drive loader and the write-back make, each as the
// POSIX call of the same name (a result of -1 with errno set on failure):
// one narrow table, so that a test can fail any one of them and see what
// the write-back leaves, and so that the same code can run on an in-memory
// host (memory_host.h) at the speed of a function call.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>

namespace vorni::sim {

class HostCalls {
  public:
    virtual ~HostCalls() = default;
    virtual int openat(int dir_fd, const char* name, int flags, mode_t mode);
    virtual int close(int fd);
    virtual ssize_t read(int fd, void* bytes, size_t count);
    virtual ssize_t write(int fd, const void* bytes, size_t count);
    virtual ssize_t getdents64(int fd, void* buffer, size_t size);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fchown(int fd, uid_t owner, gid_t group);
    virtual int mkdirat(int dir_fd, const char* name, mode_t mode);
    virtual int renameat(int from_dir_fd, const char* from, int to_dir_fd, const char* to);
    virtual int unlinkat(int dir_fd, const char* name, int flags);
    virtual int fstatat(int dir_fd, const char* name, struct stat* st, int flags);
    virtual int futimens(int fd, const timespec times[2]);
};

// The calls themselves.
HostCalls& real_host_calls();

} // namespace vorni::sim
