#pragma once
// What the two trees fuzzers share: the input read as a stream of choices,
// the user nobody, and the host names their trees are made of (good and odd
// for DOS: case twins, long names, bytes DOS refuses).
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

namespace vorni::fuzz {

constexpr uid_t nobody = 65534;

// The bytes of the input, taken from the front; zeros once it is used up.
class Bytes {
  public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
    size_t pick(size_t count) { return next() % count; }
    bool done() const { return at_ >= size_; }
    std::string text(size_t max) {
        std::string t;
        for (size_t n = pick(max + 1); n > 0; --n) t.push_back(char(next()));
        return t;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

inline constexpr const char* host_names[] = {
    "SUITE",
    "_DAT",
    "_TMP",
    "DOWN",
    "STELMIDA.DAT",
    "stelmida.dat",
    "PATH.DAT",
    "A01.ZIP",
    "X",
    "_dat",
    "LONGFILENAME.DAT",
    "A.B.C",
    ".hidden",
    "a*b",
    "\x80\xE0.DAT",
    "A B",
    "NAME.",
    "Ab.Dat",
};

// The name of a new entry: one of host_names or up to 12 bytes of the input;
// empty when the bytes cannot name one ('/', NUL, "." or "..").
inline std::string entry_name(Bytes& in) {
    const size_t pick = in.pick(std::size(host_names) + 1);
    std::string name = pick < std::size(host_names) ? host_names[pick] : in.text(12);
    if (name.find('/') != std::string::npos || name.find('\0') != std::string::npos ||
        name == "." || name == "..")
        name.clear();
    return name;
}

} // namespace vorni::fuzz
