// The waits of the platform layer (between two looks at a running program,
// between two tries of a lock another process holds) go through one seam,
// so that a test can run them instantly or count them.
#pragma once

#include <chrono>
#include <functional>

namespace sorvi {

// Waits ms, or hands ms to the test's pause when one is set.
void Pausa(std::chrono::milliseconds ms);

namespace test {
// The pause every platform wait takes instead of sleeping; nullptr puts the
// real sleep back.
void ImpostaPausa(std::function<void(std::chrono::milliseconds)> pausa);
}  // namespace test

}  // namespace sorvi
