#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>

namespace fh {

// MT19937-64, the same sequence as std::mt19937_64 for the same seed (the seeded deals depend on
// it), with the refill's odd-bit choice made by a mask: libstdc++ branches there, on a coin flip,
// and that branch was the costliest mispredicted one of a robot hand.
class Mt19937_64 {
public:
    using result_type = std::uint64_t;
    static constexpr result_type min() { return 0; }
    static constexpr result_type max() { return ~result_type(0); }

    explicit Mt19937_64(result_type seed = 5489u) { this->seed(seed); }

    void seed(result_type value) {
        state_[0] = value;
        for (std::size_t i = 1; i < kN; ++i)
            state_[i] = 6364136223846793005ull * (state_[i - 1] ^ (state_[i - 1] >> 62)) + i;
        next_ = kN;
    }

    result_type operator()() {
        if (next_ >= kN) Refill();
        result_type y = state_[next_++];
        y ^= (y >> 29) & 0x5555555555555555ull;
        y ^= (y << 17) & 0x71D67FFFEDA60000ull;
        y ^= (y << 37) & 0xFFF7EEE000000000ull;
        return y ^ (y >> 43);
    }

private:
    static constexpr std::size_t kN = 312, kM = 156;
    static constexpr result_type kMatrix = 0xB5026F5AA96619E9ull;
    static constexpr result_type kUpper = ~result_type(0) << 31, kLower = ~kUpper;

    void Refill() {
        auto twist = [](result_type a, result_type b, result_type far) {
            const result_type y = (a & kUpper) | (b & kLower);
            return far ^ (y >> 1) ^ (-(y & 1) & kMatrix);
        };
        std::size_t i = 0;
        for (; i < kN - kM; ++i) state_[i] = twist(state_[i], state_[i + 1], state_[i + kM]);
        for (; i < kN - 1; ++i) state_[i] = twist(state_[i], state_[i + 1], state_[i + kM - kN]);
        state_[kN - 1] = twist(state_[kN - 1], state_[0], state_[kM - 1]);
        next_ = 0;
    }

    result_type state_[kN];
    std::size_t next_ = kN;
};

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
        return int(std::int64_t(a) + std::int64_t(Below(std::uint64_t(std::int64_t(b) - a))));
    }

    // Uniform over 0 .. n-1 for n > 0. Our own draw rather than a standard distribution, whose
    // results differ between standard libraries: a seed deals the same cards in every build.
    // Lemire's multiply-shift, redrawing the few low products that would favour some values.
    std::uint64_t Below(std::uint64_t n) {
        __extension__ using Wide = unsigned __int128;
        Wide product = Wide(engine_()) * n;
        if (std::uint64_t(product) < n) {
            const std::uint64_t threshold = (0 - n) % n;  // 2^64 mod n
            while (std::uint64_t(product) < threshold) product = Wide(engine_()) * n;
        }
        return std::uint64_t(product >> 64);
    }

    // Uniform over the closed range [a, b].
    float Range(float a, float b) {
        if (b <= a) return a;
        double u = double(engine_() >> 11) * (1.0 / double((std::uint64_t(1) << 53) - 1));  // [0, 1]
        return float(a + (b - a) * u);
    }

    // The application's shared generator (seeded by --seed for tests).
    static Random& Shared() {
        static Random shared;
        return shared;
    }

private:
    Mt19937_64 engine_;
};

// Hex digits from the system's entropy, never from the seeded generator: ids and tokens, which a
// seed must not change and which two installations must never share.
inline std::string EntropyHex(std::size_t digits) {
    std::random_device device;
    std::uniform_int_distribution<int> digit(0, 15);
    std::string text;
    for (std::size_t i = 0; i < digits; ++i) text.push_back("0123456789abcdef"[digit(device)]);
    return text;
}

}  // namespace fh
