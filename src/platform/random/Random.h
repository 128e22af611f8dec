#pragma once
// The one random generator of the game, seeded at start. All randomness goes through it.
#include <cstdint>
#include <random>

namespace terminus {

class Random {
public:
    explicit Random(uint64_t seed = 1) : _engine(seed) {}
    void Seed(uint64_t seed) { _engine.seed(seed); }
    // Integer in [minInclusive, maxExclusive); returns minInclusive when the range is empty.
    int Range(int minInclusive, int maxExclusive) {
        if (maxExclusive <= minInclusive) return minInclusive;
        return std::uniform_int_distribution<int>(minInclusive, maxExclusive - 1)(_engine);
    }
    // Float in [minInclusive, maxInclusive].
    float RangeF(float minInclusive, float maxInclusive) {
        if (maxInclusive <= minInclusive) return minInclusive;
        return std::uniform_real_distribution<float>(minInclusive, maxInclusive)(_engine);
    }
    // Float in [0, 1).
    double Value() { return std::uniform_real_distribution<double>(0.0, 1.0)(_engine); }
    std::mt19937_64& Engine() { return _engine; }

private:
    std::mt19937_64 _engine;
};

} // namespace terminus
