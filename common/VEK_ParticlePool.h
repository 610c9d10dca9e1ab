// The size of a particle emitter's pool, as the engine makes it and the show checker
// judges it, so that both say the same of a maxparts attribute.
#pragma once

#include <string>

namespace particlepool {

// The largest pool. Every particle is drawn and moved on its own each frame: a hundred
// thousand are some three hundred times the pool a show's emitter uses, still smooth on a
// graphics card (the software renderer takes half a second a frame for them); a million
// took one and a half seconds a frame there, and a hostile script asks for billions.
inline constexpr int kMaxParticles = 100000;

// The pool a maxparts of requested particles gets: none below 1, at most kMaxParticles.
inline int PoolSize(long long requested)
{
    return requested < 1 ? 0 : requested > kMaxParticles ? kMaxParticles : int(requested);
}

// What is said of a maxparts of requested particles that is not the pool it gets ("asks
// for more particles than a pool holds: …"); empty when it is.
inline std::string PoolSizeProblem(long long requested)
{
    if (requested < 1) return "gives no particles: the emitter is not started";
    if (requested > kMaxParticles)
        return "asks for more particles than a pool holds: it gets " + std::to_string(kMaxParticles);
    return {};
}

}  // namespace particlepool
