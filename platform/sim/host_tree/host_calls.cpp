#include "platform/sim/host_tree/host_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace vorni::sim {

int HostCalls::openat(int dir_fd, const char* name, int flags, mode_t mode) {
    return ::openat(dir_fd, name, flags, mode);
}
int HostCalls::close(int fd) {
    return ::close(fd);
}
ssize_t HostCalls::read(int fd, void* bytes, size_t count) {
    return ::read(fd, bytes, count);
}
ssize_t HostCalls::getdents64(int fd, void* buffer, size_t size) {
    return ::getdents64(fd, buffer, size);
}
ssize_t HostCalls::write(int fd, const void* bytes, size_t count) {
    return ::write(fd, bytes, count);
}
int HostCalls::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}
int HostCalls::fchown(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}
int HostCalls::mkdirat(int dir_fd, const char* name, mode_t mode) {
    return ::mkdirat(dir_fd, name, mode);
}
int HostCalls::renameat(int from_dir_fd, const char* from, int to_dir_fd, const char* to) {
    return ::renameat(from_dir_fd, from, to_dir_fd, to);
}
int HostCalls::unlinkat(int dir_fd, const char* name, int flags) {
    return ::unlinkat(dir_fd, name, flags);
}
int HostCalls::fstatat(int dir_fd, const char* name, struct stat* st, int flags) {
    return ::fstatat(dir_fd, name, st, flags);
}
int HostCalls::futimens(int fd, const timespec times[2]) {
    return ::futimens(fd, times);
}

HostCalls& real_host_calls() {
    static HostCalls calls;
    return calls;
}

} // namespace vorni::sim
