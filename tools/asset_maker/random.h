#pragma once
#include <cstdint>

namespace assets {

// SplitMix64 with a fixed seed per asset: the same files on every run and every machine
// (the standard library's distributions are free to differ between implementations).
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, 1).
    float Unit() { return float(Next() >> 40) / float(1ull << 24); }
    // Uniform in [-1, 1).
    float Signed() { return Unit() * 2 - 1; }
    // Uniform among 0 .. n - 1.
    int Below(int n) { return int(Next() % std::uint64_t(n)); }

private:
    std::uint64_t state_;
};

}  // namespace assets
