#pragma once
// An open host file descriptor that closes itself, through the calls that
// opened it.
#include <utility>

#include "platform/sim/host_tree/host_calls.h"

namespace vorni::sim {

class HostFd {
  public:
    HostFd() = default;
    explicit HostFd(int fd, HostCalls& calls = real_host_calls()) : fd_(fd), calls_(&calls) {}
    HostFd(HostFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)), calls_(other.calls_) {}
    HostFd& operator=(HostFd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = std::exchange(other.fd_, -1);
            calls_ = other.calls_;
        }
        return *this;
    }
    ~HostFd() { reset(); }

    int get() const { return fd_; }
    bool is_open() const { return fd_ >= 0; }
    void reset() {
        if (fd_ >= 0) calls_->close(fd_);
        fd_ = -1;
    }

  private:
    int fd_ = -1;
    HostCalls* calls_ = nullptr;
};

} // namespace vorni::sim
