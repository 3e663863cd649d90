#pragma once
#include <cstdint>
#include <random>

namespace fh {

// The one pseudo-random generator every random choice of the game draws from.
// Integer draws are half-open [a, b); real draws are on the closed range [a, b].
class Random {
public:
    Random() { SeedFromSystem(); }
    explicit Random(std::uint64_t seed) { Seed(seed); }

    void Seed(std::uint64_t seed) { engine_.seed(seed); }
    void SeedFromSystem() {
        engine_.seed((std::uint64_t(std::random_device{}()) << 32) ^ std::random_device{}());
    }

    // Uniform over a .. b-1; returns a when the range is empty.
    int Range(int a, int b) {
        if (b <= a) return a;
        return std::uniform_int_distribution<int>(a, b - 1)(engine_);
    }

    // Uniform over the closed range [a, b].
    float Range(float a, float b) {
        if (b <= a) return a;
        double u = double(engine_() >> 11) * (1.0 / double((std::uint64_t(1) << 53) - 1));  // [0, 1]
        return float(a + (b - a) * u);
    }

    std::mt19937_64& Engine() { return engine_; }

    // The application's shared generator (seeded by --seed for tests).
    static Random& Shared() {
        static Random shared;
        return shared;
    }

private:
    std::mt19937_64 engine_;
};

}  // namespace fh
